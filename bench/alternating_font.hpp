// Bezier glyphs whose commands alternate: lines, curves, moves and marks
// drawn at random, never eight of one kind in a row, so that no stretch of
// a glyph is a run of one command that a decoder could take as a block.
// The points wander over the grid as in the other benchmark fonts.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/glyph_commands.hpp"
#include "wandering_font.hpp"

namespace bench {

using quilmar::toolkit::CommandKind;
using quilmar::toolkit::GlyphCommand;
using quilmar::toolkit::GlyphCommands;

// The longest run of one kind of command that the glyphs hold.
inline constexpr int LONGEST_RUN = 7;

// Lines and curves three times as often as moves and marks.
inline CommandKind drawn_kind(Wander& wander) {
    static constexpr CommandKind kinds[] = {
        CommandKind::LINE,  CommandKind::LINE,  CommandKind::LINE, CommandKind::CURVE,
        CommandKind::CURVE, CommandKind::CURVE, CommandKind::MOVE, CommandKind::MARK,
    };
    return kinds[wander.below(8)];
}

// About `point_budget` points in commands that open with a move.
inline GlyphCommands alternating_commands(const FontShape& shape, int point_budget, uint32_t seed) {
    Wander wander(seed);
    Point at{wander.below(shape.grid_width), wander.below(shape.grid_height)};
    GlyphCommands commands{{CommandKind::MOVE, {at}}};
    int run = 1;
    for (int left = point_budget - 1; left > 0;) {
        CommandKind kind = drawn_kind(wander);
        while (kind == commands.back().kind && run == LONGEST_RUN) {
            kind = drawn_kind(wander);
        }
        run = kind == commands.back().kind ? run + 1 : 1;
        GlyphCommand command{kind, {}};
        const int points = kind == CommandKind::CURVE ? 3 : kind == CommandKind::MARK ? 0 : 1;
        for (int i = 0; i < points; ++i) {
            at = {clamp(at.x + wander.step(shape.grid_width), shape.grid_width),
                  clamp(at.y + wander.step(shape.grid_height), shape.grid_height)};
            command.points.push_back(at);
        }
        left -= points;
        commands.push_back(command);
    }
    return commands;
}

// A Bezier font of `glyphs` such glyphs of about `points` points each.
inline quilmar::toolkit::Assembly alternating_font(const FontShape& shape, int glyphs, int points) {
    quilmar::toolkit::Assembly assembly;
    assembly.header = bench_header(shape, glyphs);
    const quilmar::GlyphFormat format{shape.type, assembly.header.grid_width,
                                      assembly.header.grid_height};
    for (int k = 0; k < glyphs; ++k) {
        const quilmar::toolkit::Bytes record = quilmar::toolkit::record_of_commands(
            format, alternating_commands(shape, points, static_cast<uint32_t>(k)), 0);
        assembly.streams.push_back(quilmar::toolkit::stream_of_record(format, record, 0));
    }
    return assembly;
}

} // namespace bench
