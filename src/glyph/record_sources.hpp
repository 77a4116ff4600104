// Sources of a decoded glyph record's parts for parse_glyph, and walks over
// a record's points built on them.
//
// A record's pair is where it lies in the record: two bytes of a linear or
// scrambled record, two 16-bit words of a Bezier one, and the visitor may
// rewrite it in place. A source reads no byte past the record's length;
// records that decode_glyph wrote end at their terminator anyway.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/little_endian.hpp"
#include "glyph/record_layout.hpp"
#include "grammar/glyph_grammar.hpp"

namespace quilmar {

// The record's bytes, `Byte` const or not, with the width of a pair:
// LINEAR_POINT_BYTES, BEZIER_POINT_BYTES or the scrambled type's 2.
// reveal(byte) runs on every byte just before it is read: it turns the
// held bytes of a scrambled record plain, in place. A BOUNDED source reads
// no byte past the length; any other trusts the record's terminator.
template <typename Byte, int PAIR_BYTES, typename Reveal, bool BOUNDED> class RecordBytes {
  public:
    using Pair = Byte*;

    RecordBytes(Byte* record, size_t length, Reveal reveal)
        : record_(record), at_(record), left_(length), reveal_(reveal) {}

    bool count(uint16_t& points) {
        if (!take(2)) {
            return false;
        }
        points = load_le16(at_ - 2);
        return true;
    }
    bool command(uint8_t& command) {
        if (!take(1)) {
            return false;
        }
        command = at_[-1];
        return true;
    }
    bool pair(Pair& pair) {
        pair = at_;
        return take(PAIR_BYTES);
    }
    static bool closes(Pair pair) { return (pair[0] | pair[1]) == 0; }

    // The bytes read so far.
    int32_t taken() const { return static_cast<int32_t>(at_ - record_); }

  private:
    bool take(int bytes) {
        if constexpr (BOUNDED) {
            if (left_ < static_cast<size_t>(bytes)) {
                return false;
            }
            left_ -= static_cast<size_t>(bytes);
        }
        for (int i = 0; i < bytes; ++i) {
            reveal_(at_[i]);
        }
        at_ += bytes;
        return true;
    }

    Byte* record_;
    Byte* at_;
    size_t left_;
    Reveal reveal_;
};

// For records that are read as they are.
struct KeepBytes {
    template <typename Byte> void operator()(Byte&) const {}
};

// A record that decode_glyph wrote is read up to its terminator; nothing
// bounds it but that.
struct UpToTerminator {};
inline constexpr UpToTerminator UP_TO_TERMINATOR{};

// The pair width of a font type's records.
constexpr int record_pair_bytes(FontType font_type) {
    return font_type == FontType::FONT_BEZIER ? BEZIER_POINT_BYTES : LINEAR_POINT_BYTES;
}

template <FontType FONT_TYPE, typename Byte, typename Reveal = KeepBytes>
RecordBytes<Byte, record_pair_bytes(FONT_TYPE), Reveal, true>
record_source(Byte* record, size_t length, Reveal reveal = {}) {
    return {record, length, reveal};
}

template <FontType FONT_TYPE, typename Byte, typename Reveal = KeepBytes>
RecordBytes<Byte, record_pair_bytes(FONT_TYPE), Reveal, false>
record_source(Byte* record, UpToTerminator = UP_TO_TERMINATOR, Reveal reveal = {}) {
    return {record, 0, reveal};
}

// A visitor that calls visit(pair, role) for every pair of a record that
// is a point (not a poly's closing 0, 0), and restart() at every move.
template <typename Visit, typename Restart> struct PointVisitor {
    Visit visit;
    Restart restart;

    bool contour(uint16_t) { return true; }
    bool command(uint8_t, CommandForm form) {
        if (form.moves) {
            restart();
        }
        return true;
    }
    template <typename Pair> bool pair(Pair pair, PairRole role) {
        if (role != PairRole::POLY_CLOSE) {
            visit(pair, role);
        }
        return true;
    }
};

// Calls visit(pair, role) for every point of the record from `source`, and
// restart() at every move; returns how the walk ended.
template <FontType FONT_TYPE, typename Source, typename Visit, typename Restart>
GlyphEnd for_each_record_point(Source& source, Visit visit, Restart restart) {
    PointVisitor<Visit, Restart> visitor{visit, restart};
    return parse_glyph<FONT_TYPE>(source, visitor);
}

} // namespace quilmar
