#include "toolkit/glyph_description.hpp"

#include "format/little_endian.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar::toolkit {
namespace {

std::string point_text(int x, int y) {
    return " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string command_name(uint8_t command) {
    switch (command) {
    case OP_MOVE:
        return "move";
    case OP_LINE:
        return "line";
    case OP_POLY:
        return "poly";
    case OP_CURVE:
        return "curve";
    case OP_MARK:
        return "mark";
    default:
        return "command " + std::to_string(command);
    }
}

std::vector<std::string> linear_lines(const std::vector<uint8_t>& record) {
    std::vector<std::string> lines;
    for (size_t at = 0; at + 2 <= record.size();) {
        const uint16_t count = load_le16(&record[at]);
        at += 2;
        if (count == 0) {
            break;
        }
        std::string line = "contour";
        for (uint16_t i = 0; i < count && at + 2 <= record.size(); ++i, at += 2) {
            line += point_text(record[at], record[at + 1]);
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> bezier_lines(const std::vector<uint8_t>& record) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < record.size() && record[at] != OP_END;) {
        const uint8_t command = record[at++];
        std::string line = command_name(command);
        const int points = command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
        for (int i = 0; i < points && at + 4 <= record.size(); ++i, at += 4) {
            line += point_text(static_cast<int16_t>(load_le16(&record[at])),
                               static_cast<int16_t>(load_le16(&record[at + 2])));
        }
        lines.push_back(line);
    }
    return lines;
}

// Plain bytes first; then each pair moves the current point, which every
// move sets back to the origin first.
std::vector<std::string> scrambled_lines(const GlyphFormat& format, std::vector<uint8_t> record,
                                         int32_t glyph_index) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    for (uint8_t& byte : record) {
        byte = unscramble_byte(state, byte);
    }
    std::vector<std::string> lines;
    int16_t x = 0;
    int16_t y = 0;
    const auto step = [&](size_t at) {
        x = step_on_grid(x, record[at], format.grid_width);
        y = step_on_grid(y, record[at + 1], format.grid_height);
        return point_text(x, y);
    };
    for (size_t at = 0; at < record.size() && record[at] != OP_END;) {
        const uint8_t command = record[at++];
        std::string line = command_name(command);
        if (command == OP_MOVE) {
            x = 0;
            y = 0;
        }
        if (command == OP_POLY) {
            for (; at + 2 <= record.size() && (record[at] != 0 || record[at + 1] != 0); at += 2) {
                line += step(at);
            }
            at += 2;
        } else {
            const int pairs = command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
            for (int i = 0; i < pairs && at + 2 <= record.size(); ++i, at += 2) {
                line += step(at);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::vector<std::string> describe_record(const GlyphFormat& format,
                                         const std::vector<uint8_t>& record, int32_t glyph_index) {
    switch (format.font_type) {
    case FONT_LINEAR:
        return linear_lines(record);
    case FONT_BEZIER:
        return bezier_lines(record);
    case FONT_BEZIER_SCRAMBLED:
        return scrambled_lines(format, record, glyph_index);
    }
    return {};
}

} // namespace quilmar::toolkit
