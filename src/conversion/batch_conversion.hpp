// The conversion without its dialogue, for scripts and build systems: no
// prompts, no replace question, and the console left alone unless asked
// for. One to three quarter turns in a row; the fonts between the turns
// are kept in unnamed temporary files, never under a name.
#pragma once

#include <stdexcept>
#include <string>

namespace quilmar {

struct BatchConversion {
    std::string input_name;
    std::string output_name;
    int turns = 1;                 // 1 to 3
    bool replace_existing = false; // false: an existing output is refused
    bool show_progress = false;    // the passes' progress and result lines
};

// The output exists and may not be replaced; thrown before it is touched.
struct OutputExists : std::runtime_error {
    OutputExists() : std::runtime_error("the output exists") {}
};

// Runs the turns and puts the output in place through the conversion's
// safe replacement. Every failure ends it with a FatalError carrying the
// conversion's own message, the output unchanged. Returns whether the
// checksum stored in the input agrees with its glyph records.
bool run_batch_conversion(const BatchConversion& job);

} // namespace quilmar
