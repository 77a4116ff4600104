// A glyph as a list of commands with absolute points: the form in which the
// tools show, check and edit glyphs. It converts both ways to the decoded
// glyph record, and from there through the conversion's own encoder to the
// glyph's stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/glyph_forms.hpp"

namespace quilmar::toolkit {

using Bytes = std::vector<uint8_t>;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

enum class CommandKind {
    CONTOUR, // the linear type's chain of points
    MOVE,
    LINE,
    CURVE,
    POLY, // the scrambled type's chain of points
    MARK,
};

struct GlyphCommand {
    CommandKind kind = CommandKind::CONTOUR;
    std::vector<Point> points;
};

using GlyphCommands = std::vector<GlyphCommand>;

// "contour", "move", "line", "curve", "poly" or "mark".
const char* command_keyword(CommandKind kind);
// Whether a font of this type holds the command.
bool type_has_command(FontType font_type, CommandKind kind);
// How many points the command takes; -1 for "one or more" (contour) and
// -2 for "any number" (poly).
int command_point_count(CommandKind kind);
inline constexpr int ONE_OR_MORE_POINTS = -1;
inline constexpr int ANY_NUMBER_OF_POINTS = -2;

// The commands of a record that decode_glyph produced for this format and
// glyph index.
GlyphCommands commands_of_record(const GlyphFormat& format, const Bytes& record,
                                 int32_t glyph_index);

// The record that decoding the glyph's stream gives. The commands must suit
// the font type and every point must lie inside the grid; in a poly no point
// may repeat the one before it.
Bytes record_of_commands(const GlyphFormat& format, const GlyphCommands& commands,
                         int32_t glyph_index);

// The glyph's stream, made by the conversion's own encoder: it encodes a
// record for the grid that the turn leads to, so it is handed the grid
// with width and height exchanged.
Bytes stream_of_record(const GlyphFormat& format, const Bytes& record, int32_t glyph_index);

// "move (3, 4)", "curve (1, 2) (3, 4) (5, 6)", "mark".
std::string command_text(const GlyphCommand& command);
// The same text appended to `text`.
void append_command_text(std::string& text, const GlyphCommand& command);

} // namespace quilmar::toolkit
