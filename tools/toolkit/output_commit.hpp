// Writing a finished output whole: into a temporary file beside it, synced,
// then renamed onto the output's name, so that a failure leaves an existing
// file as it was and no partial output behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quilmar::toolkit {

// Throws std::runtime_error, naming the system's reason, when the output
// cannot be written; the temporary file is removed then. A replaced file
// keeps its permission bits; an output name that is a symbolic link
// replaces the file it points to.
void commit_output(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace quilmar::toolkit
