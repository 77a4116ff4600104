// The walk over a decoded glyph record that finds its commands and their
// absolute points, for any sink of them: the command lists collect them,
// the description writes them straight into text.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"
#include "format/little_endian.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_sources.hpp"
#include "glyph/scrambler.hpp"
#include "grammar/command_forms.hpp"
#include "grammar/glyph_grammar.hpp"
#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

// Records from decode_glyph hold no other command bytes than these.
inline CommandKind kind_of_command_byte(uint8_t command) {
    switch (command) {
    case OP_MOVE:
        return CommandKind::MOVE;
    case OP_LINE:
        return CommandKind::LINE;
    case OP_POLY:
        return CommandKind::POLY;
    case OP_CURVE:
        return CommandKind::CURVE;
    default:
        return CommandKind::MARK;
    }
}

// A visitor of the record's grammar that hands the sink each command,
// sink.command(kind), and then each of its points, sink.point(point): a
// linear record's pairs as they are, a Bezier record's words as they are,
// and a scrambled record's plain pairs as steps from the current point,
// which every move sets back to the origin first. A record that ends
// inside a command keeps the points it has.
template <FontType FONT_TYPE, class Sink> class RecordCommandWalk {
  public:
    RecordCommandWalk(const GlyphFormat& format, Sink& sink) : format_(format), sink_(sink) {}

    bool contour(uint16_t points) {
        if (points != 0) {
            sink_.command(CommandKind::CONTOUR);
        }
        return true;
    }
    bool command(uint8_t command, CommandForm form) {
        if (form.shape == CommandShape::END || form.shape == CommandShape::UNKNOWN) {
            return true;
        }
        if (command == OP_MOVE) {
            x_ = 0;
            y_ = 0;
        }
        sink_.command(kind_of_command_byte(command));
        return true;
    }
    bool pair(const uint8_t* pair, [[maybe_unused]] PairRole role) {
        if constexpr (FONT_TYPE == FontType::FONT_LINEAR) {
            sink_.point({pair[0], pair[1]});
        } else if constexpr (FONT_TYPE == FontType::FONT_BEZIER) {
            sink_.point(
                {static_cast<int16_t>(load_le16(pair)), static_cast<int16_t>(load_le16(pair + 2))});
        } else if (role != PairRole::POLY_CLOSE) {
            x_ = step_on_grid(x_, pair[0], format_.grid_width);
            y_ = step_on_grid(y_, pair[1], format_.grid_height);
            sink_.point({x_, y_});
        }
        return true;
    }

  private:
    const GlyphFormat& format_;
    Sink& sink_;
    int16_t x_ = 0;
    int16_t y_ = 0;
};

// Linear and Bezier records are read where they are; a scrambled one is
// made plain in a copy of its own.
template <FontType FONT_TYPE, class Sink>
void walk_commands_of(const GlyphFormat& format, const Bytes& record,
                      [[maybe_unused]] int32_t glyph_index, Sink& sink) {
    RecordCommandWalk<FONT_TYPE, Sink> walk(format, sink);
    if constexpr (FONT_TYPE == FontType::FONT_BEZIER_SCRAMBLED) {
        Bytes plain = record;
        ScrambleState state;
        scramble_start(state, glyph_index);
        const auto reveal = [&](uint8_t& byte) { byte = unscramble_byte(state, byte); };
        auto source = record_source<FONT_TYPE>(plain.data(), plain.size(), reveal);
        parse_glyph<FONT_TYPE>(source, walk);
    } else {
        auto source = record_source<FONT_TYPE>(record.data(), record.size());
        parse_glyph<FONT_TYPE>(source, walk);
    }
}

// The record must be one that decode_glyph produced for this format and
// glyph index.
template <class Sink>
void walk_record_commands(const GlyphFormat& format, const Bytes& record, int32_t glyph_index,
                          Sink& sink) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        walk_commands_of<FontType::FONT_LINEAR>(format, record, glyph_index, sink);
        break;
    case FontType::FONT_BEZIER:
        walk_commands_of<FontType::FONT_BEZIER>(format, record, glyph_index, sink);
        break;
    case FontType::FONT_BEZIER_SCRAMBLED:
        walk_commands_of<FontType::FONT_BEZIER_SCRAMBLED>(format, record, glyph_index, sink);
        break;
    }
}

} // namespace quilmar::toolkit
