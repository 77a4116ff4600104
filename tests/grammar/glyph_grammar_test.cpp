// One table of glyphs run through every walker that visits the glyph
// grammar: the record builder over symbols counted in hand (decode_glyph)
// and over symbols read one at a time by the plain tree walk, the
// toolkit's diagnosis, the grid check, the stepwise turn, the encoder, the
// fused turn and the toolkit's command lists. Each case says what the
// glyph is: its record, its turned record and its turned stream, or why
// it is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyph/byte_sum.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/grid_check.hpp"
#include "glyph/record_building.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/symbol_walk.hpp"
#include "glyph/turn_fused.hpp"
#include "glyph/turn_stepwise.hpp"
#include "support/glyph_test_support.hpp"
#include "toolkit/glyph_commands.hpp"
#include "toolkit/glyph_diagnosis.hpp"

namespace quilmar {
namespace {

using test::bezier_record;
using test::Bytes;

constexpr GlyphFormat LINEAR_100X60{FontType::FONT_LINEAR, 100, 60};
constexpr GlyphFormat BEZIER_100X60{FontType::FONT_BEZIER, 100, 60};
constexpr GlyphFormat SCRAMBLED_100X60{FontType::FONT_BEZIER_SCRAMBLED, 100, 60};

// Why a glyph is refused, or NONE; a glyph that does not decode has the
// diagnosis's words in `reason`.
enum class Refusal { NONE, DOES_NOT_DECODE, OUTSIDE_GRID, POLYGON_ONTO_ORIGIN };

struct GrammarCase {
    std::string name;
    GlyphFormat format;
    int32_t glyph_index;
    Bytes symbols;
    Refusal refusal;
    std::string reason; // for DOES_NOT_DECODE
    Bytes record;       // scrambled records in plain form
    Bytes turned;       // likewise; for NONE only
    Bytes stream;       // the turned stream; for NONE only
};

GrammarCase decodes(std::string name, GlyphFormat format, int32_t glyph_index, Bytes symbols,
                    Bytes record, Bytes turned, Bytes stream) {
    return {std::move(name),  format, glyph_index,       std::move(symbols),
            Refusal::NONE,    "",     std::move(record), std::move(turned),
            std::move(stream)};
}

GrammarCase refused(std::string name, GlyphFormat format, int32_t glyph_index, Bytes symbols,
                    Refusal refusal, Bytes record) {
    return {std::move(name),   format, glyph_index, std::move(symbols), refusal, "",
            std::move(record), {},     {}};
}

GrammarCase undecodable(std::string name, GlyphFormat format, Bytes symbols, std::string reason) {
    return {std::move(name),
            format,
            0,
            std::move(symbols),
            Refusal::DOES_NOT_DECODE,
            std::move(reason),
            {},
            {},
            {}};
}

Bytes repeated(uint8_t symbol, size_t times, uint8_t last) {
    Bytes symbols(times, symbol);
    symbols.push_back(last);
    return symbols;
}

std::vector<GrammarCase> cases() {
    const Bytes example = {0, 1, 1, 1, 3, 0, 1, 0, 1, 255};
    const Bytes example_turned = {0, 3, 4, 1, 0, 5, 1, 1, 0, 255};
    return {
        // The outline through (1, 1), (4, 1), (4, 2) on the 8 x 6 grid
        // turns to (3, 4), (3, 1), (4, 1) on the 6 x 8 one.
        decodes("linear example", test::LINEAR_8X6, 0, {3, 0, 1, 1, 3, 0, 0, 1, 0, 0},
                {3, 0, 1, 1, 4, 1, 4, 2, 0, 0}, {3, 0, 3, 4, 3, 1, 4, 1, 0, 0},
                {3, 0, 3, 4, 0, 5, 1, 0, 0, 0}),
        decodes("bezier example", test::BEZIER_8X6, 0, example,
                bezier_record({OP_MOVE, 1, 1, OP_LINE, 4, 1, OP_LINE, 4, 2, OP_END}),
                bezier_record({OP_MOVE, 3, 4, OP_LINE, 3, 1, OP_LINE, 4, 1, OP_END}),
                example_turned),
        decodes("scrambled example", test::SCRAMBLED_8X6, 40, example, example, example_turned,
                example_turned),
        decodes("linear empty", test::LINEAR_8X6, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}),
        decodes("bezier empty", test::BEZIER_8X6, 0, {255}, {255}, {255}, {255}),
        decodes("scrambled empty", test::SCRAMBLED_8X6, 3, {255}, {255}, {255}, {255}),
        // A line ahead of any move starts from the origin; its one point
        // (3, 4) turns to (1, 3).
        decodes("bezier mark and a line before any move", test::BEZIER_8X6, 0, {254, 1, 3, 4, 255},
                bezier_record({OP_MARK, OP_LINE, 3, 4, OP_END}),
                bezier_record({OP_MARK, OP_LINE, 1, 3, OP_END}), {254, 1, 1, 3, 255}),
        // A second move is absolute in both grids: (1, 1), (3, 1) and then
        // (5, 4) turn to (1, 5), (1, 3) and (4, 1).
        decodes("bezier second move", test::BEZIER_8X6, 0, {0, 1, 1, 1, 2, 0, 0, 5, 4, 255},
                bezier_record({OP_MOVE, 1, 1, OP_LINE, 3, 1, OP_MOVE, 5, 4, OP_END}),
                bezier_record({OP_MOVE, 1, 5, OP_LINE, 1, 3, OP_MOVE, 4, 1, OP_END}),
                {0, 1, 5, 1, 0, 6, 0, 4, 1, 255}),
        decodes("scrambled second move", test::SCRAMBLED_8X6, 9, {0, 1, 1, 1, 2, 0, 0, 5, 4, 255},
                {0, 1, 1, 1, 2, 0, 0, 5, 4, 255}, {0, 1, 5, 1, 0, 6, 0, 4, 1, 255},
                {0, 1, 5, 1, 0, 6, 0, 4, 1, 255}),
        // The points (0, 0), (7, 0), (7, 5), then (0, 5), (1, 5), (1, 0) of
        // a curve that wraps on the grid fill it, and turn by (x, y) ->
        // (y, 7 - x); the poly's closing 0, 0 stays.
        decodes("scrambled poly then curve", test::SCRAMBLED_8X6, 5,
                {0, 0, 0, 2, 7, 0, 0, 5, 0, 0, 3, 1, 0, 1, 0, 0, 1, 255},
                {0, 0, 0, 2, 7, 0, 0, 5, 0, 0, 3, 1, 0, 1, 0, 0, 1, 255},
                {0, 0, 7, 2, 0, 1, 5, 0, 0, 0, 3, 0, 7, 0, 7, 1, 0, 255},
                {0, 0, 7, 2, 0, 1, 5, 0, 0, 0, 3, 0, 7, 0, 7, 1, 0, 255}),

        // (3, 1) opens a poly and turns onto the origin, where its pair
        // would close the poly.
        refused("scrambled poly turning onto the origin", test::SCRAMBLED_8X6, 12,
                {2, 3, 1, 0, 0, 1, 5, 4, 255}, Refusal::POLYGON_ONTO_ORIGIN,
                {2, 3, 1, 0, 0, 1, 5, 4, 255}),
        refused("linear first point past the grid", test::LINEAR_8X6, 0, {1, 0, 9, 1, 0, 0},
                Refusal::OUTSIDE_GRID, {1, 0, 9, 1, 0, 0}),
        refused("bezier move past the grid", test::BEZIER_8X6, 0, {0, 8, 2, 255},
                Refusal::OUTSIDE_GRID, bezier_record({OP_MOVE, 8, 2, OP_END})),
        refused("scrambled step of the whole grid", test::SCRAMBLED_8X6, 2, {0, 8, 0, 255},
                Refusal::OUTSIDE_GRID, {0, 8, 0, 255}),

        undecodable("linear without end", LINEAR_100X60, {2, 0, 1, 1, 1, 1},
                    "the coded data ends inside the glyph, after 6 symbols"),
        undecodable("bezier cut inside a curve", BEZIER_100X60, {0, 1, 1, 3, 1, 2},
                    "the coded data ends inside the glyph, after 6 symbols"),
        undecodable("scrambled poly without its close", SCRAMBLED_100X60, {2, 1, 1, 0},
                    "the coded data ends inside the glyph, after 4 symbols"),
        // Only the scrambled type knows the poly.
        undecodable("bezier unknown command", BEZIER_100X60, {0, 1, 1, 2, 1, 1, 255},
                    "unknown command 2 at symbol 4"),
        undecodable("scrambled unknown command", SCRAMBLED_100X60, {0, 1, 1, 4, 255},
                    "unknown command 4 at symbol 4"),
        undecodable("bezier record one byte too long", BEZIER_100X60,
                    repeated(OP_MARK, GLYPH_BUFFER_SIZE, OP_END), "its record passes 16384 bytes"),
        // 2 + 2 x 8191 + 2 bytes.
        undecodable(
            "linear record one contour too long", LINEAR_100X60,
            [] {
                Bytes symbols = {0xFF, 0x1F};
                symbols.insert(symbols.end(), 2 * 8191 + 2, 0);
                return symbols;
            }(),
            "its record passes 16384 bytes"),
    };
}

// A record as decode_glyph leaves it.
Bytes held_record(const GrammarCase& c, const Bytes& record) {
    return c.format.font_type == FontType::FONT_BEZIER_SCRAMBLED
               ? test::held_form(record, c.glyph_index)
               : record;
}

// The plain tree walk, one symbol at a time.
class WalkedSymbols {
  public:
    explicit WalkedSymbols(const Bytes& coded) : coded_(coded) {}

    bool next(uint8_t& symbol) {
        static const CodeTreeTable tree = test::tree_for(test::byte_codebook());
        const int16_t result =
            read_symbol(tree, coded_.data(), static_cast<uint16_t>(coded_.size()), pos_, mask_);
        symbol = static_cast<uint8_t>(result);
        return result >= 0;
    }

  private:
    const Bytes& coded_;
    uint16_t pos_ = 0;
    uint8_t mask_ = 0x80;
};

TEST(GlyphGrammar, EveryWalkerReadsTheGlyphAlike) {
    const CodeTreeTable byte_tree = test::tree_for(test::byte_codebook());
    for (const GrammarCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const bool builds = c.refusal != Refusal::DOES_NOT_DECODE;
        const Bytes record = builds ? held_record(c, c.record) : Bytes{};

        // The record builder over counted symbols and over the walk's.
        const test::Decoded decoded = test::decode_stream(c.format, c.symbols, c.glyph_index);
        EXPECT_EQ(decoded.length, static_cast<int32_t>(record.size()));
        EXPECT_EQ(decoded.record, record);
        Bytes walked(GLYPH_BUFFER_SIZE);
        WalkedSymbols walk(c.symbols);
        walked.resize(static_cast<size_t>(
            build_record(c.format, SymbolsOneByOne<WalkedSymbols>(walk), walked.data(),
                         static_cast<uint16_t>(GLYPH_BUFFER_SIZE), c.glyph_index)));
        EXPECT_EQ(walked, record);

        // The fused turn refuses every glyph that is refused at all.
        const SymbolTable table(byte_tree);
        SymbolReader reader(table, c.symbols.data(), static_cast<uint16_t>(c.symbols.size()));
        Bytes symbols(UINT16_MAX);
        const int32_t count = reader.next_symbols(symbols.data(), GLYPH_BUFFER_SIZE);
        Bytes fused(static_cast<size_t>(count));
        const TurnedStream turned =
            turn_symbols(c.format, TurnSteps(c.format), symbols.data(), count, GLYPH_BUFFER_SIZE,
                         c.glyph_index, true, fused.data());
        fused.resize(static_cast<size_t>(turned.stream_len));
        EXPECT_EQ(fused, c.stream);

        if (!builds) {
            EXPECT_EQ(toolkit::why_glyph_does_not_decode(c.format, byte_tree, c.symbols.data(),
                                                         static_cast<uint16_t>(c.symbols.size())),
                      c.reason);
            continue;
        }
        EXPECT_EQ(record_fits_grid(c.format, record.data(), static_cast<int32_t>(record.size()),
                                   c.glyph_index),
                  c.refusal != Refusal::OUTSIDE_GRID);

        Bytes turned_record = record;
        const TurnFault fault = turn_record_checked(c.format, turned_record.data(), c.glyph_index);
        const TurnFault expected_fault =
            c.refusal == Refusal::OUTSIDE_GRID          ? TurnFault::OUTSIDE_GRID
            : c.refusal == Refusal::POLYGON_ONTO_ORIGIN ? TurnFault::POLYGON_ONTO_ORIGIN
                                                        : TurnFault::NONE;
        EXPECT_EQ(fault, expected_fault);
        if (c.refusal != Refusal::NONE) {
            continue;
        }
        EXPECT_EQ(turned_record, held_record(c, c.turned));
        EXPECT_EQ(turned.input_sum, byte_sum(record.data(), static_cast<int32_t>(record.size())));
        EXPECT_EQ(turned.output_sum,
                  byte_sum(turned_record.data(), static_cast<int32_t>(turned_record.size())));

        // The encoder writes the stream and leaves the record as it was.
        const Bytes kept = turned_record;
        Bytes stream(turned_record.size());
        stream.resize(
            static_cast<size_t>(encode_glyph(c.format, static_cast<int32_t>(turned_record.size()),
                                             turned_record.data(), stream.data(), c.glyph_index)));
        EXPECT_EQ(stream, c.stream);
        EXPECT_EQ(turned_record, kept);

        // The toolkit's commands give back the record they were read from.
        const toolkit::GlyphCommands commands =
            toolkit::commands_of_record(c.format, record, c.glyph_index);
        EXPECT_EQ(toolkit::record_of_commands(c.format, commands, c.glyph_index), record);
    }
}

} // namespace
} // namespace quilmar
