// What follows each command byte of a glyph, for each font type: the one
// table of the glyph's commands that every walker reads.
//
// A linear glyph has no command bytes: it is a run of contours, each a
// 16-bit point count and that many pairs, ended by a count of 0. The two
// Bezier types are runs of commands, each a byte and what its form says
// follows, ended by OP_END.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"

namespace quilmar {

enum class CommandShape : uint8_t {
    UNKNOWN, // a byte the type does not know: the glyph does not decode
    PAIRS,   // a fixed number of pairs
    POLY,    // pairs up to the closing 0, 0, which belongs to it too
    MARK,    // nothing follows
    END,     // the glyph's last byte
};

struct CommandForm {
    CommandShape shape = CommandShape::UNKNOWN;
    uint8_t pairs = 0;  // for PAIRS
    bool moves = false; // for PAIRS: its pair places the point anew, drawing nothing
};

// The form of `command` in a glyph of `font_type`, the table of the
// commands written out case by case, so that a walk of a type known when
// the program is built compares the command byte with constants rather
// than loading its form: every command of a linear glyph is UNKNOWN, and
// only the scrambled type knows OP_POLY.
constexpr CommandForm command_form(FontType font_type, uint8_t command) {
    if (font_type == FontType::FONT_LINEAR) {
        return {};
    }
    switch (command) {
    case OP_MOVE:
        return {CommandShape::PAIRS, 1, true};
    case OP_LINE:
        return {CommandShape::PAIRS, 1};
    case OP_CURVE:
        return {CommandShape::PAIRS, 3};
    case OP_POLY:
        return font_type == FontType::FONT_BEZIER_SCRAMBLED ? CommandForm{CommandShape::POLY, 0}
                                                            : CommandForm{};
    case OP_MARK:
        return {CommandShape::MARK, 0};
    case OP_END:
        return {CommandShape::END, 0};
    default:
        return {};
    }
}

// The pairs that follow `command`, or -1 where the count is not fixed (a
// poly) or the type does not know the command. A mark and the end have 0.
constexpr int fixed_pairs_of(FontType font_type, uint8_t command) {
    const CommandForm form = command_form(font_type, command);
    switch (form.shape) {
    case CommandShape::PAIRS:
        return form.pairs;
    case CommandShape::MARK:
    case CommandShape::END:
        return 0;
    case CommandShape::POLY:
    case CommandShape::UNKNOWN:
        break;
    }
    return -1;
}

// A command that draws from the point before: fixed pairs, not a move.
constexpr bool draws(CommandForm form) {
    return form.shape == CommandShape::PAIRS && !form.moves;
}

// The symbols of the longest command of `font_type` whose length is fixed:
// its byte and its pairs.
constexpr int32_t longest_fixed_command(FontType font_type) {
    int32_t longest = 0;
    for (int command = 0; command < 256; ++command) {
        const int pairs = fixed_pairs_of(font_type, static_cast<uint8_t>(command));
        longest = pairs >= 0 && 1 + 2 * pairs > longest ? 1 + 2 * pairs : longest;
    }
    return longest;
}

// A command byte of a type known when the program is built, and its form,
// as constants.
template <FontType FONT_TYPE, uint8_t COMMAND> struct KnownCommand {
    static constexpr uint8_t BYTE = COMMAND;
    static constexpr CommandForm FORM = command_form(FONT_TYPE, COMMAND);
    static constexpr int32_t SYMBOLS = 1 + 2 * FORM.pairs; // the byte and its pairs
};

} // namespace quilmar
