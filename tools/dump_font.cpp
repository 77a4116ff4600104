// quilmar-dump FONT [CODE]: shows what a font holds: its type, character
// range, grid, code tree and checksum, and every glyph (or only the glyph of
// character CODE) with its place in the file and its outline.
//
// Exit status 0 when every glyph shown decodes, 1 when the file is no font
// or a glyph does not decode, 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "glyph/grid_check.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_description.hpp"

namespace {

using quilmar::toolkit::FontView;

const char* type_name(quilmar::FontType type) {
    switch (type) {
    case quilmar::FONT_LINEAR:
        return "lines";
    case quilmar::FONT_BEZIER:
        return "cubic Bezier";
    case quilmar::FONT_BEZIER_SCRAMBLED:
        return "cubic Bezier, scrambled records";
    }
    return "?";
}

void print_frame(const std::string& name, const FontView& font) {
    const quilmar::FontHeader& h = font.header;
    const uint32_t sum = font.record_checksum() & quilmar::CHECKSUM_MASK;
    std::printf("File:        %s (%zu bytes)\n", name.c_str(), font.file.size());
    std::printf("Font type:   %s\n", type_name(h.font_type));
    std::printf("Characters:  %d to %d, %d glyphs\n", h.first_char, h.last_char,
                static_cast<int>(h.glyph_count()));
    std::printf("Grid:        %d wide, %d high\n", h.grid_width, h.grid_height);
    std::printf("Code tree:   %d nodes at offset %zu\n", font.tree.node_count(), font.tree_start());
    std::printf("Checksum:    stored %06X, glyph records %06X (%s)\n", font.tree.checksum(), sum,
                sum == font.tree.checksum() ? "agree" : "do not agree");
}

// Prints one glyph; false when it does not decode or leaves its grid.
bool print_glyph(const FontView& font, int32_t k) {
    const int code = font.header.first_char + k;
    const auto at = static_cast<size_t>(k);
    std::printf("\n%d", code);
    if (code >= 0x21 && code <= 0x7E) {
        std::printf(" '%c'", code);
    }
    std::printf(": offset %u, %d coded bytes", font.offsets[at],
                static_cast<int>(font.offsets[at + 1]) - static_cast<int>(font.offsets[at]));
    const quilmar::toolkit::Bytes record = font.record(k);
    if (record.empty()) {
        std::printf(", does not decode\n");
        return false;
    }
    std::printf(", record %zu bytes\n", record.size());
    for (const std::string& line : quilmar::toolkit::describe_record(font.format(), record, k)) {
        std::printf("  %s\n", line.c_str());
    }
    if (!quilmar::record_fits_grid(font.format(), record.data(),
                                   static_cast<int32_t>(record.size()), k)) {
        std::printf("  (points outside the grid)\n");
        return false;
    }
    return true;
}

std::optional<int> code_argument(const char* text) {
    try {
        size_t used = 0;
        const int code = std::stoi(text, &used, 0);
        return used == std::string(text).size() ? std::optional<int>(code) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<int> only = argc == 3 ? code_argument(argv[2]) : std::nullopt;
    if (argc < 2 || argc > 3 || (argc == 3 && !only)) {
        std::fprintf(stderr, "usage: quilmar-dump FONT [CODE]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quilmar-dump: cannot open %s\n", argv[1]);
        return 1;
    }
    try {
        const FontView font({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        print_frame(argv[1], font);
        bool sound = true;
        for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
            if (!only || *only == font.header.first_char + k) {
                sound = print_glyph(font, k) && sound;
            }
        }
        return sound ? 0 : 1;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "quilmar-dump: %s is no font: %s\n", argv[1], error.what());
        return 1;
    }
}
