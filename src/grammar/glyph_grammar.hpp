// The one parser of a glyph's structure, for each font type.
//
// parse_glyph pulls the glyph's parts from a Source and hands each to a
// Visitor, in order; both are template parameters, so that every call
// inlines into the walk and a visitor's unused checks fold away. The same
// parser serves the record builder, the grid check, the stepwise turn, the
// encoder, the fused turn and the toolkit's command lists and diagnosis: a
// command byte and what follows it are decided here and in
// command_forms.hpp alone.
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
// and the reads in place of CountedSymbols (symbol_sources.hpp); a visitor
// may take a run of pairs in one call:
//   bool contour_pairs(const uint8_t* pairs, uint16_t points)
//   bool command_pairs(uint8_t command, CommandForm form, const uint8_t* pairs)
//                                  a linear contour's pairs, or the fixed
//                                  pairs of a command after its command()
//   bool poly_pairs(const uint8_t* pairs, int32_t count)
//                                  a poly's pairs ahead of its closing 0, 0,
//                                  which the visitor writes itself
//   bool takes_runs() const        whether it takes runs of drawing commands now
//   int32_t command_run(KnownCommand, const uint8_t* commands, int32_t count)
//                                  `count` equal drawing commands one after
//                                  another, each its byte and pairs, a whole
//                                  number of SHORTEST_RUN (the run may go
//                                  on past them): returns how many it took
//                                  from the first on; the rest come one by
//                                  one
//   static constexpr int32_t SHORTEST_RUN
//                                  optional: it takes none of fewer equal
//                                  commands, so that shorter runs are not
//                                  even counted
// Each is used where both sides offer it.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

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
    { visitor.command_pairs(uint8_t{}, CommandForm{}, pairs) } -> std::same_as<bool>;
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

template <typename Source>
concept InPlace = requires(Source& source, int32_t& pairs) {
    { source.left() } -> std::same_as<int32_t>;
    { source.ahead() } -> std::same_as<const uint8_t*>;
    source.skip(int32_t{});
    { source.poly_in_hand(pairs) } -> std::same_as<const uint8_t*>;
};

template <typename Source, typename Visitor>
concept PolyRuns = InPlace<Source> && requires(Visitor& visitor, const uint8_t* pairs) {
    { visitor.poly_pairs(pairs, int32_t{}) } -> std::same_as<bool>;
};

template <typename Source, typename Visitor>
concept DrawingRuns = InPlace<Source> && requires(const Visitor& visitor) {
    { visitor.takes_runs() } -> std::same_as<bool>;
};

constexpr bool known(CommandForm form) {
    return form.shape != CommandShape::UNKNOWN;
}

// f(KnownCommand) for `command` when the type has it and TAKES its form;
// false for any other byte. The command is compared with constants, and
// what follows is known when the program is built.
template <FontType FONT_TYPE, bool (*TAKES)(CommandForm), int COMMAND, typename F>
[[gnu::always_inline]] inline bool command_as(uint8_t command, F& f) {
    if constexpr (TAKES(command_form(FONT_TYPE, COMMAND))) {
        if (command == COMMAND) {
            f(KnownCommand<FONT_TYPE, COMMAND>{});
            return true;
        }
    }
    return false;
}
template <FontType FONT_TYPE, bool (*TAKES)(CommandForm), typename F, int... COMMANDS>
[[gnu::always_inline]] inline bool as_command(uint8_t command, F f,
                                              std::integer_sequence<int, COMMANDS...>) {
    return (command_as<FONT_TYPE, TAKES, COMMANDS>(command, f) || ...);
}
template <FontType FONT_TYPE, bool (*TAKES)(CommandForm), typename F>
[[gnu::always_inline]] inline bool as_command(uint8_t command, F f) {
    return as_command<FONT_TYPE, TAKES>(command, f, std::make_integer_sequence<int, 256>{});
}

// Whether the GROUP commands from `at` on, each of `Known`'s length, all
// have its byte: each place a constant, so that a command takes one
// comparison, and the first that differs ends the look.
template <typename Known, int32_t GROUP>
[[gnu::always_inline]] inline bool group_of(const uint8_t* at) {
    return [at]<int32_t... COMMAND>(std::integer_sequence<int32_t, COMMAND...>) {
        return ((at[Known::SYMBOLS * COMMAND] == Known::BYTE) && ...);
    }
    (std::make_integer_sequence<int32_t, GROUP>{});
}

// The commands equal to the one at `at`, each whole, that follow one
// another within `room` symbols, in whole groups of GROUP. Inlined, as
// the walk around it is: a call would put the walk's vector state in
// memory and take it back at every look, which mostly finds no run.
template <typename Known, int32_t GROUP>
[[gnu::always_inline]] inline int32_t equal_commands_ahead(const uint8_t* at, int32_t room) {
    int32_t commands = 0;
    while (Known::SYMBOLS * (commands + GROUP) <= room &&
           group_of<Known, GROUP>(at + Known::SYMBOLS * commands)) {
        commands += GROUP;
    }
    return commands;
}

template <typename Visitor> constexpr int32_t shortest_run() {
    if constexpr (requires { Visitor::SHORTEST_RUN; }) {
        return Visitor::SHORTEST_RUN;
    } else {
        return 1;
    }
}

// A run of equal drawing commands from the command ahead on, `Known`,
// handed over in whole groups of the visitor's shortest run when it takes
// one now; false when it takes none. A run too short for the visitor shows
// at the byte where its shortest run would have its last command, mostly
// without a look at the commands between; the commands past the last
// whole group come one by one.
template <typename Known, typename Source, typename Visitor>
[[gnu::always_inline]] inline bool take_drawing_run(Known command, Source& source,
                                                    Visitor& visitor) {
    constexpr int32_t SHORTEST = shortest_run<Visitor>();
    static_assert(SHORTEST >= 1);
    const uint8_t* at = source.ahead();
    const int32_t room = source.left();
    if (!visitor.takes_runs() || Known::SYMBOLS * SHORTEST > room ||
        at[Known::SYMBOLS * (SHORTEST - 1)] != Known::BYTE) {
        return false;
    }
    const int32_t commands = equal_commands_ahead<Known, SHORTEST>(at, room);
    if (commands == 0) {
        return false;
    }
    const int32_t taken = visitor.command_run(command, at, commands);
    source.skip(Known::SYMBOLS * taken);
    return taken > 0;
}

// What follows a known command, its form a constant: true to go on to the
// next, or false with the walk's end in `end`.
template <bool CHECKED, typename Known, typename Source, typename Visitor>
[[gnu::always_inline]] inline bool parse_after(Known, Source& source, Visitor& visitor,
                                               GlyphEnd& end) {
    constexpr CommandForm FORM = Known::FORM;
    if (!visitor.command(Known::BYTE, FORM)) {
        end = GlyphEnd::REFUSED;
        return false;
    }
    if constexpr (FORM.shape == CommandShape::END) {
        end = GlyphEnd::WHOLE;
        return false;
    } else if constexpr (FORM.shape == CommandShape::POLY) {
        if constexpr (PolyRuns<Source, Visitor>) {
            int32_t pairs = 0;
            const uint8_t* poly = source.poly_in_hand(pairs);
            if (poly == nullptr) {
                end = GlyphEnd::SOURCE_ENDED;
                return false;
            }
            if (!visitor.poly_pairs(poly, pairs)) {
                end = GlyphEnd::REFUSED;
                return false;
            }
        } else {
            for (bool closed = false; !closed;) {
                typename Source::Pair pair;
                if (!source.pair(pair)) {
                    end = GlyphEnd::SOURCE_ENDED;
                    return false;
                }
                closed = source.closes(pair);
                if (!visitor.pair(pair, closed ? PairRole::POLY_CLOSE : PairRole::POLY)) {
                    end = GlyphEnd::REFUSED;
                    return false;
                }
            }
        }
    } else if constexpr (FORM.shape == CommandShape::PAIRS) {
        if constexpr (CommandRuns<Source, Visitor>) {
            const uint8_t* pairs = nullptr;
            if constexpr (CHECKED) {
                pairs = source.pairs_in_hand(FORM.pairs);
                if (pairs == nullptr) {
                    end = GlyphEnd::SOURCE_ENDED;
                    return false;
                }
            } else {
                pairs = source.ahead();
                source.skip(2 * FORM.pairs);
            }
            if (!visitor.command_pairs(Known::BYTE, FORM, pairs)) {
                end = GlyphEnd::REFUSED;
                return false;
            }
        } else {
            constexpr PairRole ROLE = FORM.moves ? PairRole::MOVE : PairRole::DRAW;
            for (int pair_index = 0; pair_index < FORM.pairs; ++pair_index) {
                typename Source::Pair pair;
                if (!source.pair(pair)) {
                    end = GlyphEnd::SOURCE_ENDED;
                    return false;
                }
                if (!visitor.pair(pair, ROLE)) {
                    end = GlyphEnd::REFUSED;
                    return false;
                }
            }
        }
    }
    return true;
}

// One command and what follows it, or a run of equal drawing commands
// that the visitor takes now: true to go on to the next, or false with the
// walk's end in `end`. Unless CHECKED, the source holds at least the
// longest command of fixed length, and a visitor that takes runs is
// offered each, the command byte looked at once for both.
template <FontType FONT_TYPE, bool CHECKED, typename Source, typename Visitor>
[[gnu::always_inline]] inline bool parse_command(Source& source, Visitor& visitor, GlyphEnd& end) {
    uint8_t command = 0;
    if constexpr (CHECKED) {
        if (!source.command(command)) {
            end = GlyphEnd::SOURCE_ENDED;
            return false;
        }
    } else {
        command = *source.ahead();
    }
    bool goes_on = false;
    if (as_command<FONT_TYPE, known>(
            command, [&](auto form) __attribute__((always_inline)) {
                if constexpr (!CHECKED) {
                    if constexpr (draws(decltype(form)::FORM) && DrawingRuns<Source, Visitor>) {
                        if (take_drawing_run(form, source, visitor)) {
                            goes_on = true;
                            return;
                        }
                    }
                    source.skip(1);
                }
                goes_on = parse_after<CHECKED>(form, source, visitor, end);
            })) {
        return goes_on;
    }
    if constexpr (!CHECKED) {
        source.skip(1);
    }
    end = visitor.command(command, CommandForm{}) ? GlyphEnd::UNKNOWN_COMMAND : GlyphEnd::REFUSED;
    return false;
}

// While the longest command of fixed length fits, a source in hand is read
// without a test per part, and a visitor that takes runs is offered each
// run of equal drawing commands; near the end each part is tested.
template <FontType FONT_TYPE, typename Source, typename Visitor>
[[gnu::always_inline]] inline GlyphEnd parse_commands(Source& source, Visitor& visitor) {
    GlyphEnd end = GlyphEnd::WHOLE;
    if constexpr (InPlace<Source>) {
        constexpr int32_t LONGEST = longest_fixed_command(FONT_TYPE);
        while (source.left() >= LONGEST) {
            if (!parse_command<FONT_TYPE, false>(source, visitor, end)) {
                return end;
            }
        }
    }
    while (parse_command<FONT_TYPE, true>(source, visitor, end)) {
    }
    return end;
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
