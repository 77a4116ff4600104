// A scratch file without a name in the temporary directory ($TMPDIR, else
// /tmp): nobody else can open it, and it goes away with its descriptor,
// however the run ends.
#pragma once

namespace quilmar {

// A descriptor open for reading and writing, or -1.
int open_unnamed_temporary_file();

} // namespace quilmar
