#include "font/info_command.hpp"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "font/font_files.hpp"
#include "format/shown_name.hpp"
#include "toolkit/counted.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::font {
namespace {

struct InfoOptions {
    std::string font_name;
    bool json = false;
};

struct Checksums {
    uint32_t stored = 0;
    uint32_t computed = 0;
    int32_t undecodable = 0; // glyphs without a record to add
};

Checksums checksums_of(const toolkit::FontView& font) {
    Checksums sums;
    sums.stored = font.tree.checksum();
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        const toolkit::Bytes record = font.record(k);
        sums.undecodable += record.empty() ? 1 : 0;
        for (uint8_t byte : record) {
            sums.computed += byte;
        }
    }
    sums.computed &= CHECKSUM_MASK;
    return sums;
}

std::string hex6(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", value);
    return text;
}

void print_json(const InfoOptions& options, const toolkit::FontView& font, const Checksums& sums) {
    const FontHeader& h = font.header;
    nlohmann::ordered_json info = {
        {"file", options.font_name},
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
    if (sums.undecodable == 0) {
        info["computed_checksum"] = sums.computed;
        info["checksums_agree"] = sums.computed == sums.stored;
    }
    // A file name need not be UTF-8; JSON text must be: each byte that is
    // not part of a UTF-8 character is given as U+FFFD.
    std::cout << info.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void print_text(const InfoOptions& options, const toolkit::FontView& font, const Checksums& sums) {
    const FontHeader& h = font.header;
    std::cout << "File:        " << shown_name(options.font_name) << "\n"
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

int run_info(const InfoOptions& options) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(options.font_name);
    if (!file) {
        return EXIT_PROBLEM;
    }
    try {
        const toolkit::FontView font(std::move(file));
        const Checksums sums = checksums_of(font);
        if (options.json) {
            print_json(options, font, sums);
        } else {
            print_text(options, font, sums);
        }
        if (!standard_output_written()) {
            return EXIT_PROBLEM;
        }
        return sums.undecodable == 0 ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const toolkit::ReadError& error) {
        report_problem(error.what());
        return EXIT_PROBLEM;
    } catch (const std::runtime_error& error) {
        report_problem(shown_name(options.font_name) + " is no font: " + error.what());
        return EXIT_PROBLEM;
    }
}

} // namespace

void add_info_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* info = app.add_subcommand(
        "info", "Show what a font is: type, characters, grid, code tree, size and checksum");
    auto options = std::make_shared<InfoOptions>();
    info->add_option("FONT", options->font_name, "The font file, - for standard input")
        ->type_name("")
        ->required();
    info->add_flag("--json", options->json, "Print one JSON object instead of lines");
    info->footer("In JSON the file name is UTF-8: a byte of the name that is not part of a\n"
                 "UTF-8 character is given as U+FFFD.\n"
                 "Exit status 0 when the font's frame reads and every glyph decodes (the\n"
                 "checksums may still disagree), 1 otherwise, 2 for bad usage.\n");
    info->callback([options, &chosen] { chosen = [options] { return run_info(*options); }; });
}

} // namespace quilmar::font
