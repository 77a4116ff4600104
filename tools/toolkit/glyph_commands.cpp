#include "toolkit/glyph_commands.hpp"

#include "format/little_endian.hpp"
#include "glyph/encoder.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/scrambler.hpp"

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

// Points that a Bezier command carries in both forms (a move one, a line
// one, a curve three: the command byte's own value, a mark none).
int fixed_point_count(uint8_t command) {
    return command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
}

GlyphCommands linear_commands(const Bytes& record) {
    GlyphCommands commands;
    for (size_t at = 0; at + 2 <= record.size();) {
        const uint16_t count = load_le16(&record[at]);
        at += 2;
        if (count == 0) {
            break;
        }
        GlyphCommand contour{CommandKind::CONTOUR, {}};
        for (uint16_t i = 0; i < count && at + 2 <= record.size(); ++i, at += 2) {
            contour.points.push_back({record[at], record[at + 1]});
        }
        commands.push_back(std::move(contour));
    }
    return commands;
}

GlyphCommands bezier_commands(const Bytes& record) {
    GlyphCommands commands;
    for (size_t at = 0; at < record.size() && record[at] != OP_END;) {
        const uint8_t command = record[at++];
        GlyphCommand step{kind_of_command_byte(command), {}};
        for (int i = 0; i < fixed_point_count(command) && at + 4 <= record.size(); ++i, at += 4) {
            step.points.push_back({static_cast<int16_t>(load_le16(&record[at])),
                                   static_cast<int16_t>(load_le16(&record[at + 2]))});
        }
        commands.push_back(std::move(step));
    }
    return commands;
}

// The plain bytes first; then each pair moves the current point, which
// every move sets back to the origin first.
GlyphCommands scrambled_commands(const GlyphFormat& format, Bytes record, int32_t glyph_index) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    for (uint8_t& byte : record) {
        byte = unscramble_byte(state, byte);
    }
    GlyphCommands commands;
    int16_t x = 0;
    int16_t y = 0;
    const auto step = [&](size_t at) {
        x = step_on_grid(x, record[at], format.grid_width);
        y = step_on_grid(y, record[at + 1], format.grid_height);
        return Point{x, y};
    };
    for (size_t at = 0; at < record.size() && record[at] != OP_END;) {
        const uint8_t command = record[at++];
        GlyphCommand glyph_step{kind_of_command_byte(command), {}};
        if (command == OP_MOVE) {
            x = 0;
            y = 0;
        }
        if (command == OP_POLY) {
            for (; at + 2 <= record.size() && (record[at] != 0 || record[at + 1] != 0); at += 2) {
                glyph_step.points.push_back(step(at));
            }
            at += 2;
        } else {
            for (int i = 0; i < fixed_point_count(command) && at + 2 <= record.size();
                 ++i, at += 2) {
                glyph_step.points.push_back(step(at));
            }
        }
        commands.push_back(std::move(glyph_step));
    }
    return commands;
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
    switch (font_type) {
    case FontType::FONT_LINEAR:
        return kind == CommandKind::CONTOUR;
    case FontType::FONT_BEZIER:
        return kind != CommandKind::CONTOUR && kind != CommandKind::POLY;
    case FontType::FONT_BEZIER_SCRAMBLED:
        return kind != CommandKind::CONTOUR;
    }
    return false;
}

int command_point_count(CommandKind kind) {
    switch (kind) {
    case CommandKind::CONTOUR:
        return ONE_OR_MORE_POINTS;
    case CommandKind::POLY:
        return ANY_NUMBER_OF_POINTS;
    case CommandKind::MARK:
        return 0;
    case CommandKind::CURVE:
        return 3;
    case CommandKind::MOVE:
    case CommandKind::LINE:
        break;
    }
    return 1;
}

GlyphCommands commands_of_record(const GlyphFormat& format, const Bytes& record,
                                 int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return linear_commands(record);
    case FontType::FONT_BEZIER:
        return bezier_commands(record);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return scrambled_commands(format, record, glyph_index);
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
