// What must be undone when a signal ends a run (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, and SIGPIPE when the console's pipe closes): a terminal left in
// raw mode is restored and an unfinished temporary output is removed, then
// the signal takes its usual course. Once every output of the run is
// committed and none is being written, the run has succeeded, and such a
// signal ends it at once with status 0. A stop
// (Ctrl-Z) gives the terminal its mode back while stopped and takes raw
// mode again on continuing.
//
// A signal handler can only reach such things through process-wide state,
// so this is the one place that keeps any; everything else lives in the
// run state.
#pragma once

#include <csignal>
#include <termios.h>

namespace quilmar {

// Installs the handlers; SIGXFSZ is ignored so that passing the file size
// limit shows up as a failed write instead of killing the process.
void install_interrupt_cleanup();

// The path stays owned by the caller and must outlive the registration.
void register_temporary_file(const char* path);
void unregister_temporary_file();

// `saved` is put back on an interrupt or a stop, `raw` again on continuing.
void register_terminal_mode(int fd, const termios& saved, const termios& raw);
void unregister_terminal_mode();

// How many outputs the run puts in place; one unless told otherwise. A run
// that writes several must not pass for done once the first is committed.
void expect_committed_outputs(int count);

// One more output is in place. Once all that were expected are, a signal
// that would end the run ends it with status 0.
void mark_output_committed();

// Keeps the signals that end a run waiting for as long as it lives, so that
// a step such as the commit happens entirely or not at all.
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t previous_{};
};

} // namespace quilmar
