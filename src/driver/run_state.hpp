// Everything one conversion works on, from start-up to completion.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "driver/input_file.hpp"
#include "driver/output_file.hpp"
#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"

namespace quilmar {

using GlyphBuffer = std::array<uint8_t, GLYPH_BUFFER_SIZE>;

struct RunState {
    std::string input_name;
    std::string output_name;
    // The passes' progress lines and completion's result lines; a caller
    // that keeps the console quiet turns them off.
    bool show_progress = true;

    FontHeader header;  // the input's
    GlyphFormat format; // font type and input grid; the output grid is exchanged
    // The input's glyph offsets; the writing pass replaces them by the output's.
    OffsetTable offsets;
    CodeTreeTable input_tree;
    uint32_t stored_checksum = 0;

    GlyphBuffer stream_buf{}; // coded bytes as read, then the re-encoded stream
    GlyphBuffer record_buf{}; // the decoded record, turned in place

    CodeTreeTable output_tree;
    ByteCounts byte_counts{};
    CodeTable code_table;
    uint32_t input_checksum = 0;
    uint32_t output_checksum = 0;

    InputFile input;
    OutputFile output;
};

} // namespace quilmar
