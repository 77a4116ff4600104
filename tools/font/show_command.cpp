/*
 * Registers the show subcommand, which prints a font's frame and then its glyphs in words. The run
 * opens the font, turns the codes asked for into glyph indices, prints the frame with a checksum
 * over the glyph records, and hands the indices to worker threads that build one text per glyph.
 * One progress meter serves both the checksum and the glyphs. Missing codes and damaged glyphs do
 * not stop the output; they gather in a flag that decides the exit status at the end.
 */
#include "font/show_command.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "font/char_options.hpp"
#include "font/font_files.hpp"
#include "font/progress_option.hpp"
#include "format/shown_name.hpp"
#include "glyph/grid_check.hpp"
#include "toolkit/char_range.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/counted.hpp"
#include "toolkit/font_check.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_description.hpp"
#include "toolkit/glyphs_on_threads.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::font {
namespace {

using toolkit::FontView;

// `codes` keeps the arguments as typed; when it is empty, the whole font is shown.
struct ShowOptions {
    std::string font_name;
    std::vector<std::string> codes;
    bool progress = false;
};

void print_frame(const std::string& name, const FontView& font, toolkit::ProgressMeter& meter) {
    const FontHeader& h = font.header;
    // Summed before the first line is printed, so a read that throws here leaves no half-printed
    // frame. The mask is applied before the sum is compared with the stored one. A mismatch is
    // printed but does not change the exit status.
    const uint32_t sum = font.record_checksum(&meter) & CHECKSUM_MASK;
    std::printf("File:        %s (%llu bytes)\n", shown_name(name).c_str(),
                static_cast<unsigned long long>(font.file_size()));
    std::printf("Font type:   %s (%s)\n", toolkit::font_type_keyword(h.font_type),
                toolkit::font_type_description(h.font_type));
    std::printf("Characters:  %d to %d, %s\n", h.first_char, h.last_char,
                toolkit::counted(h.glyph_count(), "glyph", "glyphs").c_str());
    std::printf("Grid:        %d wide, %d high\n", h.grid_width, h.grid_height);
    std::printf("Code tree:   %s at offset %zu\n",
                toolkit::counted(font.tree.node_count(), "node", "nodes").c_str(),
                font.tree_start());
    std::printf("Checksum:    stored %06X, glyph records %06X (%s)\n", font.tree.checksum(), sum,
                sum == font.tree.checksum() ? "agree" : "do not agree");
}

// What a worker hands to the printing step: finished text, so that printing needs no further look
// at the font.
struct GlyphReport {
    std::string text;
    bool sound = false; // the glyph's bytes are found, decode and stay inside the grid
};

// One glyph's lines, from its coded bytes (nullopt when they are not found),
// written over what `report` held. Made on any thread: it reads nothing
// from the file.
void make_glyph_report(const FontView& font, int32_t k, const std::optional<toolkit::Bytes>& coded,
                       GlyphReport& report) {
    const auto at = static_cast<size_t>(k);
    std::string& text = report.text;
    // Cleared first because the report may still hold an earlier glyph's result, and the early
    // returns below count on it being false.
    report.sound = false;
    // The leading newline sets each glyph apart from the frame or the glyph before it.
    text = "\n";
    text += toolkit::character_label(font.header.first_char + k);
    text += ": offset ";
    text += std::to_string(font.offsets[at]);
    text += ", ";
    if (!coded) {
        text += toolkit::coded_bytes_fault(font, k);
        text += '\n';
        return;
    }
    // A glyph's coded length is the gap to the next offset, so the last glyph needs one offset
    // beyond its own: offsets 120 and 134 give 14 coded bytes.
    text += toolkit::counted(font.offsets[at + 1] - font.offsets[at], "coded byte", "coded bytes");
    const toolkit::Bytes record = font.decoded(k, *coded);
    // An empty record is how a failed decoding shows itself; the glyph stays unsound.
    if (record.empty()) {
        text += ", does not decode\n";
        return;
    }
    text += ", record ";
    text += toolkit::counted(static_cast<int64_t>(record.size()), "byte", "bytes");
    text += '\n';
    toolkit::append_record_description(text, font.format(), record, k);
    // Checked after the description is added, so a glyph with points outside the grid is still
    // shown in full, with the remark below it.
    report.sound =
        record_fits_grid(font.format(), record.data(), static_cast<int32_t>(record.size()), k);
    if (!report.sound) {
        text += "  (points outside the grid)\n";
    }
}

// Prints the glyphs in the order asked for, made on every processor there
// is; false when one of them is not sound. A console that fails stops the
// work: nothing more would be seen.
bool print_glyphs(const FontView& font, const std::vector<int32_t>& glyphs,
                  toolkit::ProgressMeter& meter) {
    bool sound = true;
    using Coded = std::optional<toolkit::Bytes>;
    // The first callback fetches a glyph's coded bytes, the second makes its report from them, and
    // the third prints it. The index `i` counts positions in `glyphs`, not glyphs of the font, so
    // a glyph listed twice is made twice.
    toolkit::in_order_on_threads<Coded, GlyphReport>(
        glyphs.size(), [&](size_t i) { return font.found_coded_bytes(glyphs[i]); },
        [&](size_t i, const Coded& coded, GlyphReport& report) {
            make_glyph_report(font, glyphs[i], coded, report);
        },
        [&](const GlyphReport& report) {
            // Written by length, so nothing in the text is taken as a format.
            std::fwrite(report.text.data(), 1, report.text.size(), stdout);
            sound = report.sound && sound;
            meter.step();
            // Returning false ends the work early. The result may then still be true, so run_show
            // checks standard output for itself.
            return !std::ferror(stdout);
        });
    return sound;
}

// The glyph indices to show, in the order asked for; false after naming a
// code the font does not hold.
bool glyphs_asked_for(const ShowOptions& options, const FontView& font,
                      std::vector<int32_t>& glyphs) {
    const FontHeader& h = font.header;
    // No codes means every glyph, in the font's own order.
    if (options.codes.empty()) {
        for (int32_t k = 0; k < h.glyph_count(); ++k) {
            glyphs.push_back(k);
        }
        return true;
    }
    bool all_held = true;
    for (const std::string& text : options.codes) {
        for (const toolkit::CharRange& range : toolkit::parse_char_ranges(text).ranges) {
            // A range that is partly held is reported and still shown as far as it goes. In a font
            // of 32 to 126, 120-130 is reported, and codes 120 to 126 become indices 88 to 94.
            if (range.first < h.first_char || range.last > h.last_char) {
                report_problem(shown_name(options.font_name) + " has no glyph " +
                               (range.first == range.last
                                    ? std::to_string(range.first)
                                    : "for every code " + std::to_string(range.first) + " to " +
                                          std::to_string(range.last)) +
                               " (its characters are " + std::to_string(h.first_char) + " to " +
                               std::to_string(h.last_char) + ")");
                all_held = false;
            }
            // For a range wholly outside, the limits cross and the loop adds nothing: 200-210 in
            // that font gives first 200 and last 126.
            const int32_t first = std::max<int32_t>(range.first, h.first_char);
            const int32_t last = std::min<int32_t>(range.last, h.last_char);
            for (int32_t code = first; code <= last; ++code) {
                glyphs.push_back(code - h.first_char);
            }
        }
    }
    return all_held;
}

// The exit status is EXIT_DONE only if the font opens and reads, every code is held, every glyph
// shown is sound and the output was written.
int run_show(const ShowOptions& options) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(options.font_name);
    if (!file) {
        return EXIT_PROBLEM;
    }
    try {
        const FontView font(std::move(file));
        std::vector<int32_t> glyphs;
        // A missing code does not end the run: the frame and the glyphs that were found are still
        // printed.
        bool sound = glyphs_asked_for(options, font, glyphs);
        // The checksum's pass over every glyph, then the glyphs shown.
        toolkit::ProgressMeter meter(toolkit::progress_wanted(options.progress), "show",
                                     font.header.glyph_count() +
                                         static_cast<int64_t>(glyphs.size()));
        print_frame(options.font_name, font, meter);
        // The call comes before `sound` in the &&, or a missing code would keep the glyphs from
        // being printed. The meter's total covers this pass too: a font of 95 glyphs with 3 shown
        // counts to 98.
        sound = print_glyphs(font, glyphs, meter) && sound;
        meter.finish();
        if (!standard_output_written()) {
            return EXIT_PROBLEM;
        }
        return sound ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const toolkit::ReadError& error) {
        // Caught ahead of the general handler so that a failed read is reported in its own words
        // and not as "is no font".
        report_problem(error.what());
        return EXIT_PROBLEM;
    } catch (const std::runtime_error& error) {
        report_problem(shown_name(options.font_name) + " is no font: " + error.what());
        return EXIT_PROBLEM;
    }
}

} // namespace

void add_show_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* show = app.add_subcommand(
        "show", "Show a font's frame and its glyphs' outlines in words, points absolute");
    // CLI11 writes into these fields while parsing, after this function has returned, so the
    // callback and the stored run share ownership.
    auto options = std::make_shared<ShowOptions>();
    show->add_option("FONT", options->font_name, "The font file, - for standard input")
        ->type_name("")
        ->required();
    show->add_option("CODE", options->codes,
                     "Only the glyphs of these codes: 65, 0x41, U+0041, 'A' or A, ranges "
                     "FIRST-LAST, lists such as 65,70-72,'a'")
        ->check(char_ranges_check())
        ->type_name("");
    add_progress_flag(show, options->progress);
    show->footer("Exit status 0 when every glyph shown decodes inside its grid, 1 when the file\n"
                 "is no font, a glyph is damaged or a code is not in the font, 2 for bad usage.\n");
    // Parsing just selects the run; no font is opened until `chosen` is called.
    show->callback([options, &chosen] { chosen = [options] { return run_show(*options); }; });
}

} // namespace quilmar::font
