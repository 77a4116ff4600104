/*
 * Lists the runs of consecutive character codes that a source font maps, one line each, and then
 * the totals. The runs are all gathered before the first line is printed, so a source that is
 * refused leaves standard output empty and gives status 1. Parsing only stores the options and the
 * work; run_coverage does the reading and printing afterwards.
 */
#include "font/coverage_command.hpp"

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "font/font_files.hpp"
#include "imaging/character_coverage.hpp"

namespace quilmar::font {
namespace {

struct CoverageOptions {
    std::string source;
    long face_index = 0;
};

// "U+0041", at least four hexadecimal digits.
std::string code_point(uint32_t code) {
    // Large enough for any code: "U+", at most eight hexadecimal digits and the terminating zero
    // take 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// "U+0020-U+007E  95 characters  Basic Latin"; a single code alone.
std::string run_line(const imaging::CoveredRun& run) {
    // Both ends belong to the run: U+0020 to U+007E is 126 - 32 + 1 = 95 characters.
    const uint32_t count = run.last - run.first + 1;
    std::string line = code_point(run.first);
    if (count > 1) {
        line += "-" + code_point(run.last);
    }
    line += "  " + std::to_string(count) + (count == 1 ? " character" : " characters");
    // The block is a null pointer where its name is not known, and the line then ends after the
    // count.
    if (run.block) {
        line += std::string("  ") + run.block->name;
    }
    return line;
}

int run_coverage(const CoverageOptions& options) {
    std::vector<imaging::CoveredRun> runs;
    try {
        runs = imaging::character_coverage(options.source, options.face_index);
    } catch (const std::runtime_error& error) {
        report_problem(error.what());
        return EXIT_PROBLEM;
    }
    // Adds up characters, not runs: a run of 95 and a run of 1 end in "96 characters in 2 ranges".
    uint64_t total = 0;
    for (const imaging::CoveredRun& run : runs) {
        std::cout << run_line(run) << "\n";
        total += run.last - run.first + 1;
    }
    std::cout << total << (total == 1 ? " character" : " characters") << " in " << runs.size()
              << (runs.size() == 1 ? " range" : " ranges") << "\n";
    return EXIT_DONE;
}

} // namespace

void add_coverage_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* command = app.add_subcommand(
        "coverage", "List the Unicode ranges that a TrueType, OpenType or other font maps");
    auto options = std::make_shared<CoverageOptions>();
    command->add_option("SOURCE", options->source, "The font to look into")
        ->type_name("")
        ->required();
    // The range is checked while parsing, so -1 is bad usage with status 2, whereas a number in
    // range that the source has no face for fails in the run with status 1.
    command
        ->add_option("--face-index", options->face_index,
                     "The face of a font collection, counted from 0")
        ->capture_default_str()
        ->check(CLI::Range(0L, 65535L));
    command->footer("One line per run of consecutive codes in the source's Unicode character map,\n"
                    "split where a Unicode block begins, with the block's name where the tool\n"
                    "knows it, and a last line with the totals:\n"
                    "  U+0020-U+007E  95 characters  Basic Latin\n"
                    "  U+00AD  1 character  Latin-1 Supplement\n"
                    "A run is given to import as --chars 0x20-0x7e; a font holds codes up to\n"
                    "32767 (U+7FFF).\n"
                    "Exit status 0 when the map is listed, 1 when the source cannot be opened as\n"
                    "a font, has no such face or no Unicode character map, 2 for bad usage.\n");
    command->callback(
        [options, &chosen] { chosen = [options] { return run_coverage(*options); }; });
}

} // namespace quilmar::font
