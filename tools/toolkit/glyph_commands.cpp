/*
 * Converts a glyph between its command list, its decoded record, its stream and its text. A record
 * becomes commands by a walk that feeds CommandList; commands become a record through one writer
 * per font type, and the encoder makes the stream from the record. Which commands a type has, and
 * how many points the fixed ones take, is looked up in the grammar by command byte. The glyph
 * index must be the same throughout, since the scramble starts from it.
 */
#include "toolkit/glyph_commands.hpp"

#include "glyph/encoder.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/scrambler.hpp"
#include "grammar/command_forms.hpp"
#include "toolkit/point_text.hpp"
#include "toolkit/record_commands.hpp"

namespace quilmar::toolkit {
namespace {

// A contour has no command byte and would come out as OP_MARK, so callers settle CONTOUR before
// they ask, as type_has_command and command_point_count do.
uint8_t command_byte(CommandKind kind) {
    switch (kind) {
    case CommandKind::MOVE:
        return OP_MOVE;
    case CommandKind::LINE:
        return OP_LINE;
    case CommandKind::POLY:
        return OP_POLY;
    case CommandKind::CURVE:
        return OP_CURVE;
    case CommandKind::CONTOUR:
    case CommandKind::MARK:
        break;
    }
    return OP_MARK;
}

// Collects the commands of a record walk with their points.
class CommandList {
  public:
    void command(CommandKind kind) { commands_.push_back({kind, {}}); }
    // The point joins the latest command, so a walk must announce a command before its first
    // point.
    void point(const Point& p) { commands_.back().points.push_back(p); }

    GlyphCommands take() { return std::move(commands_); }

  private:
    GlyphCommands commands_;
};

Bytes linear_record(const GlyphCommands& commands) {
    Bytes record;
    for (const GlyphCommand& contour : commands) {
        // The count is written low byte first: 300 points give the bytes 44 and 1. It has to fit
        // in 16 bits.
        const auto count = static_cast<uint16_t>(contour.points.size());
        record.push_back(static_cast<uint8_t>(count));
        record.push_back(static_cast<uint8_t>(count >> 8));
        for (const Point& p : contour.points) {
            record.push_back(static_cast<uint8_t>(p.x));
            record.push_back(static_cast<uint8_t>(p.y));
        }
    }
    // A count of zero ends the record, which is why no contour may be empty.
    record.push_back(0);
    record.push_back(0);
    return record;
}

Bytes bezier_record(const GlyphCommands& commands) {
    Bytes record;
    // Each coordinate takes two bytes, low byte first, so a point takes four: x = 200 gives 200
    // and 0.
    const auto coordinate = [&](int value) {
        const auto word = static_cast<uint16_t>(value);
        record.push_back(static_cast<uint8_t>(word));
        record.push_back(static_cast<uint8_t>(word >> 8));
    };
    for (const GlyphCommand& command : commands) {
        record.push_back(command_byte(command.kind));
        for (const Point& p : command.points) {
            coordinate(p.x);
            coordinate(p.y);
        }
    }
    record.push_back(OP_END);
    return record;
}

// The plain stream, every pair a step from the current point, held in
// scrambled form byte by byte.
Bytes scrambled_record(const GlyphFormat& format, const GlyphCommands& commands,
                       int32_t glyph_index) {
    Bytes plain;
    Point current;
    const auto pair_to = [&](const Point& p) {
        plain.push_back(delta_on_grid(static_cast<int16_t>(current.x), static_cast<int16_t>(p.x),
                                      format.grid_width));
        plain.push_back(delta_on_grid(static_cast<int16_t>(current.y), static_cast<int16_t>(p.y),
                                      format.grid_height));
        // The current point moves only after both steps are taken, so x and y are measured from
        // the same point.
        current = p;
    };
    for (const GlyphCommand& command : commands) {
        plain.push_back(command_byte(command.kind));
        // A move is measured from (0, 0) and not from the last point: move (3, 4) is written as
        // the steps 0 to 3 and 0 to 4 wherever the glyph had got to.
        if (command.kind == CommandKind::MOVE) {
            current = Point{};
        }
        for (const Point& p : command.points) {
            pair_to(p);
        }
        // The pair 0, 0 ends the chain. A point equal to the one before it would give the same
        // pair and cut the chain short, hence the rule against repeats. A poly without points is
        // just its command byte and this pair.
        if (command.kind == CommandKind::POLY) {
            plain.push_back(0);
            plain.push_back(0);
        }
    }
    plain.push_back(OP_END);
    // The scramble runs over the finished stream, OP_END included. One state passes through all
    // the bytes, so they must be taken front to back.
    ScrambleState state;
    scramble_start(state, glyph_index);
    for (uint8_t& byte : plain) {
        byte = scramble_byte(state, byte);
    }
    return plain;
}

} // namespace

const char* command_keyword(CommandKind kind) {
    switch (kind) {
    case CommandKind::CONTOUR:
        return "contour";
    case CommandKind::MOVE:
        return "move";
    case CommandKind::LINE:
        return "line";
    case CommandKind::CURVE:
        return "curve";
    case CommandKind::POLY:
        return "poly";
    case CommandKind::MARK:
        return "mark";
    }
    return "?";
}

bool type_has_command(FontType font_type, CommandKind kind) {
    if (kind == CommandKind::CONTOUR) {
        return font_type == FontType::FONT_LINEAR;
    }
    return command_form(font_type, command_byte(kind)).shape != CommandShape::UNKNOWN;
}

int command_point_count(CommandKind kind) {
    switch (kind) {
    case CommandKind::CONTOUR:
        return ONE_OR_MORE_POINTS;
    case CommandKind::POLY:
        return ANY_NUMBER_OF_POINTS;
    case CommandKind::MOVE:
    case CommandKind::LINE:
    case CommandKind::CURVE:
    case CommandKind::MARK:
        break;
    }
    // The count depends on the kind alone here: the scrambled type is asked whatever type the font
    // has.
    return fixed_pairs_of(FontType::FONT_BEZIER_SCRAMBLED, command_byte(kind));
}

GlyphCommands commands_of_record(const GlyphFormat& format, const Bytes& record,
                                 int32_t glyph_index) {
    CommandList list;
    walk_record_commands(format, record, glyph_index, list);
    return list.take();
}

Bytes record_of_commands(const GlyphFormat& format, const GlyphCommands& commands,
                         int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return linear_record(commands);
    case FontType::FONT_BEZIER:
        return bezier_record(commands);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return scrambled_record(format, commands, glyph_index);
    }
    return {};
}

Bytes stream_of_record(const GlyphFormat& format, const Bytes& record, int32_t glyph_index) {
    const GlyphFormat turned_from{format.font_type, format.grid_height, format.grid_width};
    Bytes stream(record.size());
    const int32_t length = encode_glyph(turned_from, static_cast<int32_t>(record.size()),
                                        record.data(), stream.data(), glyph_index);
    // The buffer starts at the record's own size and is then cut to the length the encoder
    // returns.
    stream.resize(static_cast<size_t>(length));
    return stream;
}

std::string command_text(const GlyphCommand& command) {
    std::string text;
    append_command_text(text, command);
    return text;
}

void append_command_text(std::string& text, const GlyphCommand& command) {
    // Room for the keyword and the longest points, cut to the text written.
    const size_t start = text.size();
    text.resize(start + POINT_TEXT_ROOM * (command.points.size() + 1));
    // Taken after the resize, which may move the string's storage and would leave an earlier
    // pointer dangling.
    char* const begin = text.data() + start;
    char* end = write_keyword(begin, command.kind);
    for (const Point& p : command.points) {
        end = write_point_text(end, p);
    }
    text.resize(start + static_cast<size_t>(end - begin));
}

} // namespace quilmar::toolkit
