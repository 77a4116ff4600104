// What must be undone when a signal ends a run (SIGINT, SIGTERM, SIGHUP,
// and SIGPIPE when the console's pipe closes): a terminal left in raw mode
// is restored and an unfinished temporary output is removed, then the
// signal takes its usual course.
//
// A signal handler can only reach such things through process-wide state,
// so this is the one place that keeps any; everything else lives in the
// run state.
#pragma once

#include <termios.h>

namespace quilmar {

// Installs the handlers; SIGXFSZ is ignored so that passing the file size
// limit shows up as a failed write instead of killing the process.
void install_interrupt_cleanup();

// The path stays owned by the caller and must outlive the registration.
void register_temporary_file(const char* path);
void unregister_temporary_file();

void register_terminal_mode(int fd, const termios& mode);
void unregister_terminal_mode();

} // namespace quilmar
