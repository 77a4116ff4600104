#include "toolkit/glyph_commands.hpp"

#include "format/little_endian.hpp"
#include "glyph/encoder.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_sources.hpp"
#include "glyph/scrambler.hpp"
#include "grammar/command_forms.hpp"
#include "grammar/glyph_grammar.hpp"

namespace quilmar::toolkit {
namespace {

// Records from decode_glyph hold no other command bytes than these.
CommandKind kind_of_command_byte(uint8_t command) {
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

// A visitor of the record's grammar that lists its commands with their
// points: a linear record's pairs as they are, a Bezier record's words as
// they are, and a scrambled record's plain pairs as steps from the current
// point, which every move sets back to the origin first. A record that
// ends inside a command keeps the points it has.
template <FontType FONT_TYPE> class CommandList {
  public:
    explicit CommandList(const GlyphFormat& format) : format_(format) {}

    bool contour(uint16_t points) {
        if (points != 0) {
            commands_.push_back({CommandKind::CONTOUR, {}});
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
        commands_.push_back({kind_of_command_byte(command), {}});
        return true;
    }
    bool pair(const uint8_t* pair, [[maybe_unused]] PairRole role) {
        std::vector<Point>& points = commands_.back().points;
        if constexpr (FONT_TYPE == FontType::FONT_LINEAR) {
            points.push_back({pair[0], pair[1]});
        } else if constexpr (FONT_TYPE == FontType::FONT_BEZIER) {
            points.push_back(
                {static_cast<int16_t>(load_le16(pair)), static_cast<int16_t>(load_le16(pair + 2))});
        } else if (role != PairRole::POLY_CLOSE) {
            x_ = step_on_grid(x_, pair[0], format_.grid_width);
            y_ = step_on_grid(y_, pair[1], format_.grid_height);
            points.push_back({x_, y_});
        }
        return true;
    }

    GlyphCommands take() { return std::move(commands_); }

  private:
    const GlyphFormat& format_;
    GlyphCommands commands_;
    int16_t x_ = 0;
    int16_t y_ = 0;
};

template <FontType FONT_TYPE>
GlyphCommands commands_of(const GlyphFormat& format, Bytes record, int32_t glyph_index) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    const auto reveal = [&](uint8_t& byte) {
        if constexpr (FONT_TYPE == FontType::FONT_BEZIER_SCRAMBLED) {
            byte = unscramble_byte(state, byte);
        }
    };
    auto source = record_source<FONT_TYPE>(record.data(), record.size(), reveal);
    CommandList<FONT_TYPE> list(format);
    parse_glyph<FONT_TYPE>(source, list);
    return list.take();
}

Bytes linear_record(const GlyphCommands& commands) {
    Bytes record;
    for (const GlyphCommand& contour : commands) {
        const auto count = static_cast<uint16_t>(contour.points.size());
        record.push_back(static_cast<uint8_t>(count));
        record.push_back(static_cast<uint8_t>(count >> 8));
        for (const Point& p : contour.points) {
            record.push_back(static_cast<uint8_t>(p.x));
            record.push_back(static_cast<uint8_t>(p.y));
        }
    }
    record.push_back(0);
    record.push_back(0);
    return record;
}

Bytes bezier_record(const GlyphCommands& commands) {
    Bytes record;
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
        current = p;
    };
    for (const GlyphCommand& command : commands) {
        plain.push_back(command_byte(command.kind));
        if (command.kind == CommandKind::MOVE) {
            current = Point{};
        }
        for (const Point& p : command.points) {
            pair_to(p);
        }
        if (command.kind == CommandKind::POLY) {
            plain.push_back(0);
            plain.push_back(0);
        }
    }
    plain.push_back(OP_END);
    ScrambleState state;
    scramble_start(state, glyph_index);
    for (uint8_t& byte : plain) {
        byte = scramble_byte(state, byte);
    }
    return plain;
}

// The text of a glyph is millions of numbers in a big font, so each point
// is written straight into the text, digit by digit, without a string of
// its own.
char* write_number(char* out, int value) {
    auto magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

// Appends " (x, y)".
void append_point_text(std::string& text, const Point& p) {
    char buffer[32]; // " (-2147483648, -2147483648)" at the most
    char* end = buffer;
    *end++ = ' ';
    *end++ = '(';
    end = write_number(end, p.x);
    *end++ = ',';
    *end++ = ' ';
    end = write_number(end, p.y);
    *end++ = ')';
    text.append(buffer, end);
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
    return fixed_pairs_of(FontType::FONT_BEZIER_SCRAMBLED, command_byte(kind));
}

GlyphCommands commands_of_record(const GlyphFormat& format, const Bytes& record,
                                 int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return commands_of<FontType::FONT_LINEAR>(format, record, glyph_index);
    case FontType::FONT_BEZIER:
        return commands_of<FontType::FONT_BEZIER>(format, record, glyph_index);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return commands_of<FontType::FONT_BEZIER_SCRAMBLED>(format, record, glyph_index);
    }
    return {};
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
    stream.resize(static_cast<size_t>(length));
    return stream;
}

std::string command_text(const GlyphCommand& command) {
    std::string text;
    append_command_text(text, command);
    return text;
}

void append_command_text(std::string& text, const GlyphCommand& command) {
    // Room for the longest points, " (-32768, -32768)", so the text grows once.
    text.reserve(text.size() + 8 + 17 * command.points.size());
    text += command_keyword(command.kind);
    for (const Point& p : command.points) {
        append_point_text(text, p);
    }
}

} // namespace quilmar::toolkit
