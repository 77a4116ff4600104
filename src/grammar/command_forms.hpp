// What follows each command byte of a glyph, for each font type: the one
// table of the glyph's commands that every walker reads.
//
// A linear glyph has no command bytes: it is a run of contours, each a
// 16-bit point count and that many pairs, ended by a count of 0. The two
// Bezier types are runs of commands, each a byte and what its form says
// follows, ended by OP_END.
#pragma once

#include <array>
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
    uint8_t pairs = 0; // for PAIRS
};

namespace command_forms_detail {

using FormTable = std::array<CommandForm, 256>;

constexpr FormTable forms_of(FontType font_type) {
    FormTable forms{};
    if (font_type == FontType::LINEAR) {
        return forms;
    }
    forms[OP_MOVE] = {CommandShape::PAIRS, 1};
    forms[OP_LINE] = {CommandShape::PAIRS, 1};
    forms[OP_CURVE] = {CommandShape::PAIRS, 3};
    if (font_type == FontType::BEZIER_SCRAMBLED) {
        forms[OP_POLY] = {CommandShape::POLY, 0};
    }
    forms[OP_MARK] = {CommandShape::MARK, 0};
    forms[OP_END] = {CommandShape::END, 0};
    return forms;
}

inline constexpr std::array<FormTable, 3> FORMS = {
    forms_of(FontType::LINEAR), forms_of(FontType::BEZIER), forms_of(FontType::BEZIER_SCRAMBLED)};

} // namespace command_forms_detail

// The form of `command` in a glyph of `font_type`; every command of a
// linear glyph is UNKNOWN.
constexpr CommandForm command_form(FontType font_type, uint8_t command) {
    return command_forms_detail::FORMS[static_cast<size_t>(font_type)][command];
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

} // namespace quilmar
