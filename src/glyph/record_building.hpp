// A glyph's decoded symbols to its outline record: the record builder, a
// visitor of the glyph grammar, over any symbol source (all the symbols
// counted in hand for decode_glyph, one at a time from the plain tree walk
// for the fuzz target that holds the fast reader to it).
//
// Each record type keeps its points as the decoder leaves them: a linear
// contour's first point exactly as read, even outside the grid, its later
// ones stepped on the grid; Bezier points as absolute 16-bit words, lines
// ahead of the first move starting from the origin; scrambled records byte
// for byte as the plain stream gives them, held in scrambled form once
// whole. No record byte at or past capacity is written; a glyph that
// cannot be decoded within it gets the answer 0.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"
#include "grammar/glyph_grammar.hpp"
#include "grammar/symbol_sources.hpp"

namespace quilmar {

template <FontType FONT_TYPE> class RecordBuilder {
  public:
    RecordBuilder(const GlyphFormat& format, uint8_t* record, uint16_t capacity)
        : width_(format.grid_width), height_(format.grid_height), record_(record),
          capacity_(capacity) {}

    // A contour is measured whole against the room before it is written.
    bool contour(uint16_t points) {
        if (!has_room(LINEAR_POINT_BYTES * (points + 1))) {
            return false;
        }
        put(static_cast<uint8_t>(points));
        put(static_cast<uint8_t>(points >> 8));
        return true;
    }

    bool command(uint8_t command, CommandForm) {
        if (!has_room(1)) {
            return false;
        }
        put(command);
        return true;
    }

    bool pair(const SymbolPair& pair, [[maybe_unused]] PairRole role) {
        if constexpr (FONT_TYPE == FontType::FONT_LINEAR) {
            if (role == PairRole::CONTOUR_START) {
                x_run_ = pair.first;
                y_run_ = pair.second;
                put(pair.first);
                put(pair.second);
                return true;
            }
            step(pair);
            put(static_cast<uint8_t>(x_run_));
            put(static_cast<uint8_t>(y_run_));
            return true;
        } else if constexpr (FONT_TYPE == FontType::FONT_BEZIER) {
            if (!has_room(BEZIER_POINT_BYTES)) {
                return false;
            }
            if (role == PairRole::MOVE) {
                x_run_ = pair.first;
                y_run_ = pair.second;
            } else {
                step(pair);
            }
            put_word(x_run_);
            put_word(y_run_);
            return true;
        } else {
            if (!has_room(2)) {
                return false;
            }
            put(pair.first);
            put(pair.second);
            return true;
        }
    }

    // With the symbols in hand, a contour's pairs (its room already
    // measured) and a command's pairs are written in one run.
    bool contour_pairs(const uint8_t* pairs, uint16_t points) {
        uint8_t* out = record_ + length_;
        int16_t x_run = pairs[0];
        int16_t y_run = pairs[1];
        out[0] = pairs[0];
        out[1] = pairs[1];
        for (int32_t at = 2; at < 2 * points; at += 2) {
            x_run = step_on_grid(x_run, pairs[at], width_);
            y_run = step_on_grid(y_run, pairs[at + 1], height_);
            out[at] = static_cast<uint8_t>(x_run);
            out[at + 1] = static_cast<uint8_t>(y_run);
        }
        length_ += 2 * points;
        return true;
    }
    bool command_pairs(uint8_t, CommandForm form, const uint8_t* pairs) {
        const int32_t count = form.pairs;
        if constexpr (FONT_TYPE == FontType::FONT_BEZIER) {
            if (!has_room(BEZIER_POINT_BYTES * count)) {
                return false;
            }
            int32_t at = 0;
            if (form.moves) {
                x_run_ = pairs[0];
                y_run_ = pairs[1];
                put_word(x_run_);
                put_word(y_run_);
                at = 2;
            }
            for (; at < 2 * count; at += 2) {
                step(SymbolPair{pairs[at], pairs[at + 1]});
                put_word(x_run_);
                put_word(y_run_);
            }
        } else {
            if (!has_room(2 * count)) {
                return false;
            }
            for (int32_t at = 0; at < 2 * count; ++at) {
                put(pairs[at]);
            }
        }
        return true;
    }

    int32_t length() const { return length_; }

  private:
    bool has_room(int32_t bytes) const { return length_ + bytes <= capacity_; }
    void put(uint8_t byte) { record_[length_++] = byte; }
    void put_word(int16_t value) {
        store_coordinate(record_ + length_, value);
        length_ += 2;
    }
    void step(const SymbolPair& pair) {
        x_run_ = step_on_grid(x_run_, pair.first, width_);
        y_run_ = step_on_grid(y_run_, pair.second, height_);
    }

    int16_t width_;
    int16_t height_;
    uint8_t* record_;
    int32_t capacity_;
    int32_t length_ = 0;
    int16_t x_run_ = 0;
    int16_t y_run_ = 0;
};

template <FontType FONT_TYPE, typename Source>
int32_t build_record(const GlyphFormat& format, Source& source, uint8_t* record, uint16_t capacity,
                     int32_t glyph_index) {
    RecordBuilder<FONT_TYPE> builder(format, record, capacity);
    if (parse_glyph<FONT_TYPE>(source, builder) != GlyphEnd::WHOLE) {
        return 0;
    }
    if constexpr (FONT_TYPE == FontType::FONT_BEZIER_SCRAMBLED) {
        ScrambleState state;
        scramble_start(state, glyph_index);
        scramble_bytes(state, record, record, builder.length());
    }
    return builder.length();
}

// The record's length in bytes (never 0) on success, 0 on failure.
template <typename Source>
int32_t build_record(const GlyphFormat& format, Source&& source, uint8_t* record, uint16_t capacity,
                     int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return build_record<FontType::FONT_LINEAR>(format, source, record, capacity, glyph_index);
    case FontType::FONT_BEZIER:
        return build_record<FontType::FONT_BEZIER>(format, source, record, capacity, glyph_index);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return build_record<FontType::FONT_BEZIER_SCRAMBLED>(format, source, record, capacity,
                                                             glyph_index);
    }
    return 0;
}

} // namespace quilmar
