// The one parser of a glyph's structure, for each font type.
//
// parse_glyph pulls the glyph's parts from a Source and hands each to a
// Visitor, in order; both are template parameters, so that every call
// inlines into the walk and a visitor's unused checks fold away. The same
// parser serves the record builder, the grid check, the stepwise turn, the
// encoder, the fused turn of linear glyphs and the toolkit's command lists
// and diagnosis: a command byte and what follows it are decided here and
// in command_forms.hpp alone.
//
// A Source has a pair type, three reads, each false when the source ends
// before the part is whole, and a test:
//   using Pair = ...;               a pair as the visitor sees it
//   bool count(uint16_t& points)    a linear contour's point count
//   bool command(uint8_t& command)  a command byte
//   bool pair(Pair& pair)           the next pair
//   bool closes(const Pair& pair)   the pair is 0, 0 (ends a poly)
// A Visitor answers each part, false to stop the walk there:
//   bool contour(uint16_t points)   before a contour's pairs; 0 ends
//   bool command(uint8_t command, CommandForm form)
//                                   before any command, known or not
//   bool pair(Pair& pair, PairRole role)
// A source that holds its symbols in hand may offer
//   const uint8_t* pairs_in_hand(uint16_t pairs)   that many pairs, taken
//                                  at once; nullptr when fewer are left
// and a visitor that takes a run of pairs in one call
//   bool contour_pairs(const uint8_t* pairs, uint16_t points)
//   bool command_pairs(uint8_t command, const uint8_t* pairs, uint16_t count)
// for a linear contour's pairs or the fixed pairs of a command; with both
// on hand the parser hands the pairs over in one run.
#pragma once

#include <concepts>
#include <cstdint>

#include "format/font_file.hpp"
#include "grammar/command_forms.hpp"

namespace quilmar {

// Where a pair stands in its glyph.
enum class PairRole : uint8_t {
    CONTOUR_START, // the first pair of a linear contour
    CONTOUR_NEXT,  // every later pair of a linear contour
    MOVE,          // the pair of OP_MOVE
    DRAW,          // a pair of OP_LINE or OP_CURVE
    POLY,          // a pair of OP_POLY that is a point
    POLY_CLOSE,    // the 0, 0 that closes OP_POLY
};

// How a walk ended.
enum class GlyphEnd : uint8_t {
    WHOLE,           // up to the glyph's end, included
    SOURCE_ENDED,    // the source ended inside the glyph
    UNKNOWN_COMMAND, // at a command the type does not know
    REFUSED,         // the visitor stopped it
};

namespace glyph_grammar_detail {

template <typename Source, typename Visitor>
concept ContourRuns = requires(Source& source, Visitor& visitor, const uint8_t* pairs) {
    { source.pairs_in_hand(uint16_t{}) } -> std::same_as<const uint8_t*>;
    { visitor.contour_pairs(pairs, uint16_t{}) } -> std::same_as<bool>;
};

template <typename Source, typename Visitor>
concept CommandRuns = requires(Source& source, Visitor& visitor, const uint8_t* pairs) {
    { source.pairs_in_hand(uint16_t{}) } -> std::same_as<const uint8_t*>;
    { visitor.command_pairs(uint8_t{}, pairs, uint16_t{}) } -> std::same_as<bool>;
};

// The walks inline into their callers, so that a visitor's state stays in
// registers: the stores of a record or stream byte could touch it in memory.
template <typename Source, typename Visitor>
[[gnu::always_inline]] inline GlyphEnd parse_contours(Source& source, Visitor& visitor) {
    for (;;) {
        uint16_t points = 0;
        if (!source.count(points)) {
            return GlyphEnd::SOURCE_ENDED;
        }
        if (!visitor.contour(points)) {
            return GlyphEnd::REFUSED;
        }
        if (points == 0) {
            return GlyphEnd::WHOLE;
        }
        if constexpr (ContourRuns<Source, Visitor>) {
            const uint8_t* pairs = source.pairs_in_hand(points);
            if (pairs == nullptr) {
                return GlyphEnd::SOURCE_ENDED;
            }
            if (!visitor.contour_pairs(pairs, points)) {
                return GlyphEnd::REFUSED;
            }
        } else {
            for (uint32_t point = 0; point < points; ++point) {
                typename Source::Pair pair;
                if (!source.pair(pair)) {
                    return GlyphEnd::SOURCE_ENDED;
                }
                const PairRole role = point == 0 ? PairRole::CONTOUR_START : PairRole::CONTOUR_NEXT;
                if (!visitor.pair(pair, role)) {
                    return GlyphEnd::REFUSED;
                }
            }
        }
    }
}

template <FontType FONT_TYPE, typename Source, typename Visitor>
[[gnu::always_inline]] inline GlyphEnd parse_commands(Source& source, Visitor& visitor) {
    for (;;) {
        uint8_t command = 0;
        if (!source.command(command)) {
            return GlyphEnd::SOURCE_ENDED;
        }
        const CommandForm form = command_form(FONT_TYPE, command);
        if (!visitor.command(command, form)) {
            return GlyphEnd::REFUSED;
        }
        switch (form.shape) {
        case CommandShape::END:
            return GlyphEnd::WHOLE;
        case CommandShape::UNKNOWN:
            return GlyphEnd::UNKNOWN_COMMAND;
        case CommandShape::MARK:
            break;
        case CommandShape::POLY:
            for (bool closed = false; !closed;) {
                typename Source::Pair pair;
                if (!source.pair(pair)) {
                    return GlyphEnd::SOURCE_ENDED;
                }
                closed = source.closes(pair);
                if (!visitor.pair(pair, closed ? PairRole::POLY_CLOSE : PairRole::POLY)) {
                    return GlyphEnd::REFUSED;
                }
            }
            break;
        case CommandShape::PAIRS:
            if constexpr (CommandRuns<Source, Visitor>) {
                const uint8_t* pairs = source.pairs_in_hand(form.pairs);
                if (pairs == nullptr) {
                    return GlyphEnd::SOURCE_ENDED;
                }
                if (!visitor.command_pairs(command, pairs, form.pairs)) {
                    return GlyphEnd::REFUSED;
                }
            } else {
                const PairRole role = command == OP_MOVE ? PairRole::MOVE : PairRole::DRAW;
                for (int pair_index = 0; pair_index < form.pairs; ++pair_index) {
                    typename Source::Pair pair;
                    if (!source.pair(pair)) {
                        return GlyphEnd::SOURCE_ENDED;
                    }
                    if (!visitor.pair(pair, role)) {
                        return GlyphEnd::REFUSED;
                    }
                }
            }
            break;
        }
    }
}

} // namespace glyph_grammar_detail

// One glyph of a type known when the program is built.
template <FontType FONT_TYPE, typename Source, typename Visitor>
[[gnu::always_inline]] inline GlyphEnd parse_glyph(Source& source, Visitor& visitor) {
    if constexpr (FONT_TYPE == FontType::FONT_LINEAR) {
        return glyph_grammar_detail::parse_contours(source, visitor);
    } else {
        return glyph_grammar_detail::parse_commands<FONT_TYPE>(source, visitor);
    }
}

// One glyph of a type known when it runs.
template <typename Source, typename Visitor>
GlyphEnd parse_glyph(FontType font_type, Source& source, Visitor& visitor) {
    switch (font_type) {
    case FontType::FONT_LINEAR:
        return parse_glyph<FontType::FONT_LINEAR>(source, visitor);
    case FontType::FONT_BEZIER:
        return parse_glyph<FontType::FONT_BEZIER>(source, visitor);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return parse_glyph<FontType::FONT_BEZIER_SCRAMBLED>(source, visitor);
    }
    return GlyphEnd::UNKNOWN_COMMAND;
}

} // namespace quilmar
