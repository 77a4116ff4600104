// The one walk from symbols to the turned stream against the three steps
// it stands for: decode_glyph, turn_record_checked and encode_glyph, with
// the record's sums before and after the turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "glyph/byte_sum.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/turn_fused.hpp"
#include "glyph/turn_stepwise.hpp"
#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::Bytes;

struct Result {
    int32_t stream_len = 0;
    uint32_t input_sum = 0;
    uint32_t output_sum = 0;
    Bytes stream;
};

// Each symbol coded by its own byte: the coded bytes are the stream.
Result through_the_record(const GlyphFormat& format, const Bytes& stream, int32_t glyph_index,
                          uint16_t capacity) {
    const test::Decoded decoded = test::decode_stream(format, stream, glyph_index, capacity);
    if (decoded.length == 0) {
        return {};
    }
    Bytes record = decoded.record;
    const uint32_t input_sum = byte_sum(record.data(), decoded.length);
    if (turn_record_checked(format, record.data(), glyph_index) != TurnFault::NONE) {
        return {};
    }
    Bytes out(record.size());
    const int32_t length =
        encode_glyph(format, decoded.length, record.data(), out.data(), glyph_index);
    out.resize(static_cast<size_t>(length));
    return {length, input_sum, byte_sum(record.data(), decoded.length), out};
}

Result straight_from_symbols(const GlyphFormat& format, const Bytes& stream, int32_t glyph_index,
                             uint16_t capacity) {
    const SymbolTable table(test::tree_for(test::byte_codebook()));
    SymbolReader reader(table, stream.data(), static_cast<uint16_t>(stream.size()));
    std::vector<uint8_t> symbols(UINT16_MAX);
    const int32_t count = reader.next_symbols(symbols.data(), capacity);
    const auto turn = [&](TurnInstructions instructions) {
        Bytes out(static_cast<size_t>(count));
        const TurnedStream turned =
            turn_symbols_with(instructions, format, TurnSteps(format), symbols.data(), count,
                              capacity, glyph_index, true, out.data());
        out.resize(static_cast<size_t>(turned.stream_len));
        return Result{turned.stream_len, turned.input_sum, turned.output_sum, out};
    };
    // Both builds of the walk give the same answer, byte for byte; where the
    // processor lacks the wider one, its call runs the baseline.
    const Result result = turn(TurnInstructions::AVX2);
    const Result baseline = turn(TurnInstructions::BASELINE);
    EXPECT_EQ(baseline.stream_len, result.stream_len);
    EXPECT_EQ(baseline.stream, result.stream);
    EXPECT_EQ(baseline.input_sum, result.input_sum);
    EXPECT_EQ(baseline.output_sum, result.output_sum);
    return result;
}

void expect_same(const GlyphFormat& format, const Bytes& stream, int32_t glyph_index = 0,
                 uint16_t capacity = GLYPH_BUFFER_SIZE, const std::string& name = "") {
    const Result expected = through_the_record(format, stream, glyph_index, capacity);
    const Result actual = straight_from_symbols(format, stream, glyph_index, capacity);
    EXPECT_EQ(actual.stream_len, expected.stream_len) << name;
    EXPECT_EQ(actual.stream, expected.stream) << name;
    if (expected.stream_len != 0) {
        EXPECT_EQ(actual.input_sum, expected.input_sum) << name;
        EXPECT_EQ(actual.output_sum, expected.output_sum) << name;
    }
}

struct Case {
    std::string name;
    GlyphFormat format;
    Bytes stream;
    bool turns; // false: refused
    uint16_t capacity = GLYPH_BUFFER_SIZE;
};

TEST(SymbolTurn, AgreesWithDecodeTurnAndEncode) {
    constexpr GlyphFormat linear{FontType::FONT_LINEAR, 100, 60};
    constexpr GlyphFormat bezier{FontType::FONT_BEZIER, 100, 60};
    constexpr GlyphFormat scrambled{FontType::FONT_BEZIER_SCRAMBLED, 100, 60};
    // On a 1 x 1 grid every step of 255 leaves the point 254 further off,
    // until the running coordinate passes 16 bits.
    Bytes wander_past_16_bits = {200, 0, 0, 0};
    for (int point = 1; point < 200; ++point) {
        wander_past_16_bits.insert(wander_past_16_bits.end(), {255, 255});
    }
    wander_past_16_bits.insert(wander_past_16_bits.end(), {0, 0});
    // Points near the top of a 256 x 256 grid, taken eight steps at a time
    // in more blocks than the 16-bit lanes of their sums hold, across many
    // contours or in one run of lines.
    constexpr GlyphFormat linear_256{FontType::FONT_LINEAR, 256, 256};
    constexpr GlyphFormat bezier_256{FontType::FONT_BEZIER, 256, 256};
    Bytes many_blocks_of_contours;
    for (int contour = 0; contour < 40; ++contour) {
        many_blocks_of_contours.insert(many_blocks_of_contours.end(), {65, 0, 250, 251});
        for (int steps = 0; steps < 64; steps += 2) {
            many_blocks_of_contours.insert(many_blocks_of_contours.end(), {0, 1, 0, 255});
        }
    }
    many_blocks_of_contours.insert(many_blocks_of_contours.end(), {0, 0});
    Bytes many_blocks_of_lines = {OP_MOVE, 249, 250};
    for (int line = 0; line < 8 * 320; ++line) {
        many_blocks_of_lines.insert(many_blocks_of_lines.end(),
                                    {OP_LINE, static_cast<uint8_t>(line % 2 == 0 ? 1 : 255), 0});
    }
    many_blocks_of_lines.push_back(OP_END);
    // A contour from the grid's far corner whose first step, taken with
    // seven of 0 in one block of eight, reaches a point just inside the
    // grid or just past it (a reach of twice the grid).
    const auto block_from_corner = [](uint8_t dx, uint8_t dy) {
        Bytes contour(22, 0);
        const Bytes start = {9, 0, 99, 59, dx, dy};
        std::copy(start.begin(), start.end(), contour.begin());
        return contour;
    };
    const std::vector<Case> cases = {
        {"linear empty", linear, {0, 0}, true},
        {"linear block reaches the last column", linear, block_from_corner(100, 0), true},
        {"linear block reaches past the last column", linear, block_from_corner(101, 0), false},
        {"linear block reaches the last row", linear, block_from_corner(0, 60), true},
        {"linear block reaches past the last row", linear, block_from_corner(0, 61), false},
        {"linear one-point contour", linear, {1, 0, 99, 59, 0, 0}, true},
        {"linear contours wrap",
         linear,
         {3, 0, 90, 5, 20, 0, 0, 50, 2, 0, 7, 7, 99, 59, 0, 0},
         true},
        {"linear step past the grid", linear, {2, 0, 10, 5, 150, 0, 0, 0}, true},
        {"linear point off the grid", linear, {2, 0, 90, 5, 250, 0, 0, 0}, false},
        {"linear first point off the grid", linear, {1, 0, 100, 5, 0, 0}, false},
        {"linear point off the grid and back",
         linear,
         {4, 0, 90, 5, 250, 0, 10, 0, 0, 0, 0, 0},
         false},
        {"linear point past 16 bits", GlyphFormat{FontType::FONT_LINEAR, 1, 1}, wander_past_16_bits,
         false},
        {"linear blocks past their sums' lanes", linear_256, many_blocks_of_contours, true},
        {"linear end past capacity", linear, {1, 0, 1, 1, 0, 0}, false, 5},
        {"linear end at capacity", linear, {1, 0, 1, 1, 0, 0}, true, 6},
        {"bezier empty", bezier, {255}, true},
        {"bezier marks", bezier, {254, 0, 5, 5, 254, 1, 3, 3, 254, 255}, true},
        {"bezier line before any move", bezier, {1, 150, 7, 1, 3, 3, 0, 9, 9, 255}, true},
        {"bezier curve first", bezier, {3, 1, 2, 3, 4, 5, 6, 1, 9, 9, 255}, true},
        {"bezier moves", bezier, {0, 10, 20, 3, 5, 5, 95, 55, 0, 0, 0, 99, 59, 1, 1, 1, 255}, true},
        {"bezier move off the grid", bezier, {0, 100, 20, 255}, false},
        {"bezier step off the grid", bezier, {0, 90, 20, 1, 250, 0, 255}, false},
        {"bezier blocks past their sums' lanes", bezier_256, many_blocks_of_lines, true},
        {"bezier record past capacity", bezier, {0, 1, 1, 1, 2, 2, 255}, false, 10},
        {"bezier record at capacity", bezier, {0, 1, 1, 1, 2, 2, 255}, true, 11},
        {"scrambled empty", scrambled, {255}, true},
        {"scrambled polyline",
         scrambled,
         {0, 10, 20, 2, 20, 0, 0, 20, 5, 0, 0, 0, 1, 80, 40, 255},
         true},
        {"scrambled empty polyline first", scrambled, {2, 0, 0, 1, 5, 5, 255}, true},
        {"scrambled polyline first", scrambled, {2, 7, 0, 0, 7, 0, 0, 254, 255}, true},
        {"scrambled moves and curves",
         scrambled,
         {1, 4, 4, 0, 50, 30, 3, 1, 0, 0, 1, 99, 59, 0, 3, 3, 1, 0, 0, 255},
         true},
        // On the 8 x 6 grid (3, 1) turns onto the origin beside (0, 5); only
        // a polygon that opens the glyph cannot carry its turned pair 0, 0.
        {"scrambled polygon first onto the origin",
         test::SCRAMBLED_8X6,
         {2, 3, 1, 0, 0, 1, 5, 4, 255},
         false},
        {"scrambled polygon onto the origin after marks",
         test::SCRAMBLED_8X6,
         {254, 254, 2, 3, 1, 0, 0, 1, 5, 4, 255},
         false},
        {"scrambled polygon onto the origin after an empty one",
         test::SCRAMBLED_8X6,
         {2, 0, 0, 254, 2, 3, 1, 0, 0, 1, 5, 4, 255},
         false},
        {"scrambled polygon of three points onto the origin",
         test::SCRAMBLED_8X6,
         {2, 3, 1, 5, 4, 1, 3, 0, 0, 255},
         false},
        // (0, 1) alone on a 2 x 2 grid turns to (0, 0).
        {"scrambled polygon of one point onto the origin",
         GlyphFormat{FontType::FONT_BEZIER_SCRAMBLED, 2, 2},
         {2, 0, 1, 0, 0, 255},
         false},
        {"scrambled polygon onto the origin after a move",
         test::SCRAMBLED_8X6,
         {0, 0, 5, 2, 3, 2, 0, 0, 255},
         true},
        {"scrambled polygon first beside the origin",
         test::SCRAMBLED_8X6,
         {2, 0, 1, 3, 4, 0, 0, 255},
         true},
        {"scrambled line onto the origin", test::SCRAMBLED_8X6, {1, 3, 1, 1, 5, 4, 255}, true},
        {"scrambled move onto the origin", test::SCRAMBLED_8X6, {0, 3, 1, 1, 5, 4, 255}, true},
        {"scrambled curve onto the origin", test::SCRAMBLED_8X6, {3, 3, 1, 5, 4, 0, 0, 255}, true},
        {"scrambled pair off the grid", scrambled, {0, 10, 60, 255}, false},
        {"scrambled polyline without close", scrambled, {2, 1, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        for (const int32_t glyph_index : {0, 40, 322}) {
            expect_same(c.format, c.stream, glyph_index, c.capacity, c.name);
        }
        const Result result = straight_from_symbols(c.format, c.stream, 0, c.capacity);
        EXPECT_EQ(result.stream_len != 0, c.turns) << c.name;
    }
}

// Polylines of every length up to a few runs of eight steps, first in the
// glyph or after a line, with the closing pair anywhere in a run of four
// pairs, and with one pair off the grid or a close cut short.
TEST(SymbolTurn, AgreesOnLongPolylines) {
    constexpr GlyphFormat scrambled{FontType::FONT_BEZIER_SCRAMBLED, 120, 100};
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> step(1, 99);
    int turned = 0;
    for (int pairs = 0; pairs <= 40; ++pairs) {
        for (const bool after_line : {false, true}) {
            Bytes poly;
            if (after_line) {
                poly = {OP_LINE, 7, 9};
            }
            poly.push_back(OP_POLY);
            for (int p = 0; p < pairs; ++p) {
                poly.push_back(static_cast<uint8_t>(step(random)));
                poly.push_back(static_cast<uint8_t>(step(random)));
            }
            Bytes closed = poly;
            closed.insert(closed.end(), {0, 0, OP_END});
            expect_same(scrambled, closed, pairs, GLYPH_BUFFER_SIZE, "closed");
            turned +=
                straight_from_symbols(scrambled, closed, 0, GLYPH_BUFFER_SIZE).stream_len != 0;
            if (pairs > 0) {
                Bytes off_grid = closed;
                // The x or the y of a pair up to seven from the last.
                off_grid[off_grid.size() - 5 + static_cast<size_t>(pairs % 2) -
                         2 * static_cast<size_t>(pairs % 7 % pairs)] = 120;
                expect_same(scrambled, off_grid, 0, GLYPH_BUFFER_SIZE, "off the grid");
            }
            Bytes cut = poly;
            cut.push_back(0);
            expect_same(scrambled, cut, 0, GLYPH_BUFFER_SIZE, "cut");
            expect_same(scrambled, closed, 0, static_cast<uint16_t>(closed.size() - 2), "short");
        }
    }
    EXPECT_EQ(turned, 82);
}

// Runs of lines or of curves of every length up to a few runs of eight,
// after a move or from the glyph's first point, now and then followed by a
// command of the other kind; with one step off the grid, cut short, and
// with room for the record or a byte short of it. The scrambled type's
// curves take the same ways.
TEST(SymbolTurn, AgreesOnLongRunsOfLinesAndCurves) {
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> step(0, 99);
    int turned = 0;
    for (const FontType type : {FontType::FONT_BEZIER, FontType::FONT_BEZIER_SCRAMBLED}) {
        const GlyphFormat format{type, 120, 100};
        for (const uint8_t command : {OP_LINE, OP_CURVE}) {
            const uint8_t other = command == OP_LINE ? OP_CURVE : OP_LINE;
            const size_t command_bytes = 1 + 2 * size_t{command};
            for (int run = 0; run <= 40; ++run) {
                for (const bool after_move : {false, true}) {
                    Bytes glyph;
                    if (after_move) {
                        glyph = {OP_MOVE, 7, 9};
                    }
                    for (int c = 0; c < run; ++c) {
                        glyph.push_back(command);
                        for (int b = 0; b < 2 * command; ++b) {
                            glyph.push_back(static_cast<uint8_t>(step(random)));
                        }
                    }
                    const bool followed = run % 3 == 0;
                    if (followed) {
                        glyph.push_back(other);
                        glyph.insert(glyph.end(), 2 * size_t{other}, 5);
                    }
                    Bytes ended = glyph;
                    ended.push_back(OP_END);
                    // The record: a byte for each command and four for each
                    // point of the Bezier type.
                    const auto commands = static_cast<int>(after_move) + run + followed + 1;
                    const auto record = static_cast<uint16_t>(2 * ended.size() - commands);
                    for (const uint16_t capacity : {static_cast<uint16_t>(GLYPH_BUFFER_SIZE),
                                                    record, static_cast<uint16_t>(record - 1)}) {
                        expect_same(format, ended, run, capacity, "ended");
                        turned += straight_from_symbols(format, ended, 0, capacity).stream_len != 0;
                    }
                    if (run > 0) {
                        Bytes off_grid = ended;
                        // A coordinate of a command up to seven from the run's last.
                        const size_t last =
                            command_bytes * static_cast<size_t>(run - 1) + (after_move ? 3 : 0);
                        off_grid[last + 1 + static_cast<size_t>(run) % (2 * size_t{command}) -
                                 command_bytes * static_cast<size_t>(run % 7 % run)] = 250;
                        expect_same(format, off_grid, 0, GLYPH_BUFFER_SIZE, "off the grid");
                        EXPECT_EQ(straight_from_symbols(format, off_grid, 0, GLYPH_BUFFER_SIZE)
                                      .stream_len,
                                  0);
                    }
                    expect_same(format, Bytes(ended.begin(), ended.end() - 2), 0, GLYPH_BUFFER_SIZE,
                                "cut");
                }
            }
        }
    }
    // Bezier glyphs turn with room enough for their record and not a byte
    // short of it; a scrambled record takes a byte a symbol, which all
    // three rooms hold.
    EXPECT_EQ(turned, 2 * 82 * 2 + 2 * 82 * 3);
}

// Runs of eight lines or curves, or of sixteen, one command of which
// gives way to commands of the same length (a move or three marks for a
// line, two lines and a mark for a curve), so that every later command
// of the run stands where it would have: a run is taken in whole groups
// of eight or not at all, and the rest one by one.
TEST(SymbolTurn, AgreesOnRunsBrokenInsideAGroup) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> step(0, 99);
    const auto pairs_of = [](uint8_t command) {
        return command == OP_CURVE ? 3 : command == OP_MARK ? 0 : 1;
    };
    struct Breaking {
        uint8_t command;
        Bytes instead;
    };
    const std::vector<Breaking> breakings = {
        {OP_LINE, {OP_MOVE}},
        {OP_LINE, {OP_MARK, OP_MARK, OP_MARK}},
        {OP_CURVE, {OP_LINE, OP_LINE, OP_MARK}},
        {OP_CURVE, {OP_MARK, OP_LINE, OP_LINE}},
    };
    for (const FontType type : {FontType::FONT_BEZIER, FontType::FONT_BEZIER_SCRAMBLED}) {
        const GlyphFormat format{type, 120, 100};
        for (const Breaking& breaking : breakings) {
            for (const int run : {8, 9, 16, 17}) {
                for (int broken = 0; broken < run; ++broken) {
                    Bytes glyph = {OP_MOVE, 60, 50};
                    for (int c = 0; c < run; ++c) {
                        const Bytes commands =
                            c == broken ? breaking.instead : Bytes{breaking.command};
                        for (const uint8_t command : commands) {
                            glyph.push_back(command);
                            for (int b = 0; b < 2 * pairs_of(command); ++b) {
                                glyph.push_back(static_cast<uint8_t>(step(random)));
                            }
                        }
                    }
                    glyph.push_back(OP_END);
                    expect_same(format, glyph, broken, GLYPH_BUFFER_SIZE, "broken run");
                    EXPECT_NE(straight_from_symbols(format, glyph, 0, GLYPH_BUFFER_SIZE).stream_len,
                              0);
                }
            }
        }
    }
}

// Random glyphs of every type, mostly well formed and now and then not:
// points anywhere on and past the grid, any command, early ends.
Bytes random_stream(FontType type, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(0, 9);
    const auto coordinate = [&]() {
        return static_cast<uint8_t>(small(random) == 0 ? byte(random) : byte(random) % 40);
    };
    Bytes stream;
    const int parts = small(random) * 3;
    for (int part = 0; part < parts; ++part) {
        if (type == FontType::FONT_LINEAR) {
            // Now and then a contour long enough for runs of eight steps.
            const int points = small(random) == 0 ? 9 + byte(random) % 40 : small(random);
            stream.push_back(static_cast<uint8_t>(points));
            stream.push_back(0);
            for (int p = 0; p < 2 * points; ++p) {
                stream.push_back(coordinate());
            }
            continue;
        }
        const int pick = small(random);
        const uint8_t command = pick < 3   ? OP_LINE
                                : pick < 5 ? OP_CURVE
                                : pick < 6 ? OP_MOVE
                                : pick < 8 ? OP_POLY
                                : pick < 9 ? OP_MARK
                                           : static_cast<uint8_t>(byte(random));
        stream.push_back(command);
        const int pairs = command == OP_CURVE  ? 3
                          : command == OP_POLY ? small(random)
                          : command == OP_MARK ? 0
                                               : 1;
        for (int p = 0; p < 2 * pairs; ++p) {
            stream.push_back(coordinate());
        }
        if (command == OP_POLY) {
            stream.push_back(0);
            stream.push_back(0);
        }
    }
    if (small(random) != 0) {
        if (type == FontType::FONT_LINEAR) {
            stream.push_back(0);
            stream.push_back(0);
        } else {
            stream.push_back(OP_END);
        }
    }
    return stream;
}

TEST(SymbolTurn, AgreesOnRandomGlyphs) {
    std::mt19937 random(20261218);
    int turned = 0;
    for (const FontType type :
         {FontType::FONT_LINEAR, FontType::FONT_BEZIER, FontType::FONT_BEZIER_SCRAMBLED}) {
        for (const GlyphFormat format : {GlyphFormat{type, 40, 30}, GlyphFormat{type, 120, 100},
                                         GlyphFormat{type, 256, 256}, GlyphFormat{type, 1, 1}}) {
            for (int i = 0; i < 2000; ++i) {
                const Bytes stream = random_stream(type, random);
                const auto capacity =
                    static_cast<uint16_t>(i % 5 == 0 ? stream.size() + i % 3 : GLYPH_BUFFER_SIZE);
                expect_same(format, stream, i, capacity);
                turned += straight_from_symbols(format, stream, i, capacity).stream_len != 0;
            }
        }
    }
    // Both answers must have been tried often.
    EXPECT_GT(turned, 3000);
    EXPECT_LT(turned, 15000);
}

} // namespace
} // namespace quilmar
