// Everything one conversion works on, from start-up to completion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/kept_streams.hpp"
#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/turn_fused.hpp"
#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"
#include "platform/input_file.hpp"
#include "platform/output_file.hpp"

namespace quilmar {

struct RunState {
    std::string input_name;
    std::string output_name;
    // Completion's result lines (the passes report through a PassProgress); a caller
    // that keeps the console quiet turns them off.
    bool show_progress = true;

    FontHeader header;  // the input's
    GlyphFormat format; // font type and input grid; the output grid is exchanged
    // The input's glyph offsets; the writing pass replaces them by the output's.
    OffsetTable offsets;
    CodeTreeTable input_tree;
    // Of input_tree, made in place as the tree is read, before the batches
    // and threads take what memory they find: the table is large, and a
    // small font's run should not clear it more than once.
    std::unique_ptr<SymbolTable> input_symbols;
    TurnSteps turn_steps; // of format, made when the scanning pass starts
    uint32_t stored_checksum = 0;

    CodeTreeTable output_tree;
    ByteCounts byte_counts{};
    CodeTable code_table;
    uint32_t input_checksum = 0;
    uint32_t output_checksum = 0;
    uint64_t scanned_hash = 0; // of the glyphs read, see stream_hash.hpp
    KeptStreams kept_streams;  // kept by the scanning pass for the writing pass

    InputFile input;
    OutputFile output;
};

} // namespace quilmar
