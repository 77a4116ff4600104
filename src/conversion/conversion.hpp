// One whole conversion: start-up, scanning pass, writing pass, completion.
#pragma once

#include <string>
#include <vector>

namespace quilmar {

// `args` are the command-line arguments behind the program name. Ends
// normally after the success line (and the checksum warning, if any);
// every failure ends it with a FatalError.
void run_conversion(const std::vector<std::string>& args);

} // namespace quilmar
