/*
 * Describes font files by header, code tree and checksum, as blocks of text or as JSON. run_info
 * passes each name to info_one, which opens the font, has checksums_of decode its glyphs, and then
 * prints a block or adds an object to the vector that the whole run shares. Text goes out font by
 * font, while JSON waits for the last font because its shape depends on all the names. A font that
 * cannot be read does not stop those after it, but it does decide the exit status.
 */
#include "font/info_command.hpp"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "font/font_files.hpp"
#include "font/font_list.hpp"
#include "font/progress_option.hpp"
#include "format/shown_name.hpp"
#include "toolkit/counted.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::font {
namespace {

struct InfoOptions {
    std::vector<std::string> font_names;
    bool json = false;
    bool progress = false;
};

// computed adds up just the glyphs that gave a record, so it stands for the font only while
// undecodable is 0. json_of and print_text both test that before they show it.
struct Checksums {
    uint32_t stored = 0;
    uint32_t computed = 0;
    int32_t undecodable = 0; // glyphs without a record to add
};

// The glyphs are decoded on every processor there is.
Checksums checksums_of(const toolkit::FontView& font, bool progress) {
    toolkit::ProgressMeter meter(toolkit::progress_wanted(progress), "info",
                                 font.header.glyph_count());
    const toolkit::FontView::RecordSum records = font.record_sum(&meter);
    Checksums sums;
    sums.stored = font.tree.checksum();
    // The sum is cut to the bits of CHECKSUM_MASK before it is compared; carries above them would
    // make a matching font seem to disagree.
    sums.computed = records.sum & CHECKSUM_MASK;
    sums.undecodable = records.without_record;
    return sums;
}

// Pads to six digits, so 0x1A2B reads 001A2B. A larger value is not cut: a uint32_t takes up to
// eight digits, which the buffer holds.
std::string hex6(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", value);
    return text;
}

nlohmann::ordered_json json_of(const std::string& font_name, const toolkit::FontView& font,
                               const Checksums& sums) {
    const FontHeader& h = font.header;
    // The file name goes in as given, not through shown_name; print_json_results replaces bytes
    // that are not UTF-8 when it writes the text.
    nlohmann::ordered_json info = {
        {"file", font_name},
        {"file_size", font.file_size()},
        {"font_type", toolkit::font_type_keyword(h.font_type)},
        {"first_char", h.first_char},
        {"last_char", h.last_char},
        {"glyph_count", h.glyph_count()},
        {"grid_width", h.grid_width},
        {"grid_height", h.grid_height},
        {"code_tree_nodes", font.tree.node_count()},
        {"stored_checksum", sums.stored},
        {"computed_checksum", nullptr},
        {"checksums_agree", nullptr},
        {"undecodable_glyphs", sums.undecodable},
    };
    // Both keys are already there as null and are filled in only when every glyph decoded.
    // Assigning to a key that exists keeps its place in ordered_json, so the order of keys is the
    // same for each font.
    if (sums.undecodable == 0) {
        info["computed_checksum"] = sums.computed;
        info["checksums_agree"] = sums.computed == sums.stored;
    }
    return info;
}

void print_text(const std::string& font_name, const toolkit::FontView& font,
                const Checksums& sums) {
    const FontHeader& h = font.header;
    std::cout << "File:        " << shown_name(font_name) << "\n"
              << "File size:   " << font.file_size() << " bytes\n"
              << "Font type:   " << toolkit::font_type_keyword(h.font_type) << " ("
              << toolkit::font_type_description(h.font_type) << ")\n"
              << "Characters:  " << h.first_char << " to " << h.last_char << ", "
              << toolkit::counted(h.glyph_count(), "glyph", "glyphs") << "\n"
              << "Grid:        " << h.grid_width << " wide, " << h.grid_height << " high\n"
              << "Code tree:   " << toolkit::counted(font.tree.node_count(), "node", "nodes")
              << "\n"
              << "Checksum:    stored " << hex6(sums.stored) << ", computed ";
    if (sums.undecodable > 0) {
        std::cout << "unknown: " << sums.undecodable
                  << (sums.undecodable == 1 ? " glyph does" : " glyphs do") << " not decode\n";
    } else {
        std::cout << hex6(sums.computed) << " ("
                  << (sums.computed == sums.stored ? "agree" : "do not agree") << ")\n";
    }
}

// One font's result, printed as a block of lines (after a blank line when
// one came before) or added to `objects`; false when the font cannot be
// read or a glyph does not decode.
bool info_one(const InfoOptions& options, const std::string& font_name,
              std::vector<nlohmann::ordered_json>& objects, bool& block_printed) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(font_name);
    if (!file) {
        return false;
    }
    try {
        const toolkit::FontView font(std::move(file));
        const Checksums sums = checksums_of(font, options.progress);
        if (options.json) {
            objects.push_back(json_of(font_name, font, sums));
        } else {
            // The flag follows printed blocks, not fonts: when the first of three fonts cannot be
            // read, the second starts without a blank line.
            std::cout << (block_printed ? "\n" : "");
            print_text(font_name, font, sums);
            block_printed = true;
        }
        // The result is out by now even when this is false. Checksums that disagree do not fail
        // the font; an undecodable glyph does.
        return sums.undecodable == 0;
    } catch (const toolkit::ReadError& error) {
        // A failed read says nothing about the format, so its message goes out as it stands,
        // without the verdict "is no font".
        report_problem(error.what());
    } catch (const std::runtime_error& error) {
        report_problem(shown_name(font_name) + " is no font: " + error.what());
    }
    return false;
}

int run_info(const InfoOptions& options) {
    std::vector<nlohmann::ordered_json> objects;
    bool block_printed = false;
    bool all_sound = true;
    for (const std::string& font_name : options.font_names) {
        // info_one has to stay on the left of &&: the other way round, the first failure would
        // short-circuit the calls for all later fonts.
        all_sound = info_one(options, font_name, objects, block_printed) && all_sound;
    }
    if (options.json) {
        print_json_results(options.font_names, objects);
    }
    // The output test comes first so that it runs even when a font has failed.
    return standard_output_written() && all_sound ? EXIT_DONE : EXIT_PROBLEM;
}

} // namespace

void add_info_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* info = app.add_subcommand(
        "info", "Show what fonts are: type, characters, grid, code tree, size and checksum");
    auto options = std::make_shared<InfoOptions>();
    info->add_option("FONT", options->font_names, "The font files, - for standard input")
        ->type_name("")
        ->required();
    info->add_flag("--json", options->json, "Print JSON instead of lines");
    add_progress_flag(info, options->progress);
    info->footer(
        std::string("One block of lines for each font, a blank line between them. With --json,\n") +
        JSON_RESULTS_NOTE +
        "In JSON the file name is UTF-8: a byte of the name that is not part of a\n"
        "UTF-8 character is given as U+FFFD.\n"
        "Exit status 0 when every font's frame reads and every glyph decodes (the\n"
        "checksums may still disagree), 1 otherwise, 2 for bad usage.\n");
    info->callback([options, &chosen] {
        // Thrown while parsing, so that main treats a second "-" as bad usage, status 2, before
        // any font is opened.
        expect_standard_input_once(options->font_names);
        chosen = [options] { return run_info(*options); };
    });
}

} // namespace quilmar::font
