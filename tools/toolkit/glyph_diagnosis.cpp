/*
 * Finds the reason a glyph's coded bytes do not decode by stepping through its symbols up to the
 * first fault. The font type picks the walk; the walk asks SymbolWalk for symbols and for record
 * room, and the call that fails leaves its reason there. No record is built, only its length is
 * counted.
 */
#include "toolkit/glyph_diagnosis.hpp"

#include <optional>

#include "glyph/decoder.hpp"

namespace quilmar::toolkit {
namespace {

constexpr int32_t CAPACITY = static_cast<int32_t>(GLYPH_BUFFER_SIZE);

// The symbols of one glyph in order, with the record bytes they make.
class SymbolWalk {
  public:
    SymbolWalk(const CodeTreeTable& tree, const uint8_t* coded, uint16_t coded_len)
        : tree_(tree), coded_(coded), coded_len_(coded_len) {}

    // The next symbol, or the reason to stop once the coded bytes end.
    bool next(uint8_t& symbol) {
        // The position and bit mask are members so that each symbol starts where the one before it
        // ended.
        const int16_t result = read_symbol(tree_, coded_, coded_len_, read_pos_, read_mask_);
        if (result < 0) {
            fault_ = "the coded data ends inside the glyph, after " + std::to_string(count_) +
                     (count_ == 1 ? " symbol" : " symbols");
            return false;
        }
        symbol = static_cast<uint8_t>(result);
        ++count_;
        return true;
    }
    // The second symbol is read only if the first was there, so the count in the fault text stays
    // right.
    bool next_pair(uint8_t& a, uint8_t& b) { return next(a) && next(b); }
    // Room for `bytes` more record bytes, or the reason to stop.
    bool room(int32_t bytes) {
        // The bytes are added before the test: a record of exactly 16384 bytes passes, one byte
        // more does not.
        record_length_ += bytes;
        if (record_length_ > CAPACITY) {
            fault_ = "its record passes " + std::to_string(CAPACITY) + " bytes";
            return false;
        }
        return true;
    }
    bool unknown_command(uint8_t command) {
        // The command itself is already counted, so a bad first symbol is reported as symbol 1.
        fault_ =
            "unknown command " + std::to_string(command) + " at symbol " + std::to_string(count_);
        return false;
    }
    const std::string& fault() const { return fault_; }

  private:
    const CodeTreeTable& tree_;
    const uint8_t* coded_;
    uint16_t coded_len_;
    uint16_t read_pos_ = 0;
    uint8_t read_mask_ = 0x80;
    int count_ = 0;
    int32_t record_length_ = 0;
    // This general text stays when a walk reaches the glyph's end without a fault.
    std::string fault_ = "it does not decode";
};

// Each walk returns true when the glyph's end is reached.
bool walk_linear(SymbolWalk& walk) {
    for (;;) {
        uint8_t low = 0;
        uint8_t high = 0;
        if (!walk.next_pair(low, high)) {
            return false;
        }
        const int32_t points = low | (high << 8);
        // The count takes two bytes and so does each point: 3 points need 8 bytes, the closing
        // zero count needs 2. Room is asked for before the points are read, so a record that is
        // too long is reported as such even if the data would also run out.
        if (!walk.room(2 * (points + 1))) {
            return false;
        }
        if (points == 0) {
            return true;
        }
        for (int32_t i = 0; i < points; ++i) {
            if (!walk.next_pair(low, high)) {
                return false;
            }
        }
    }
}

bool walk_commands(SymbolWalk& walk, bool scrambled) {
    // Either way a point comes from two symbols, but a plain Bezier record holds it in four bytes
    // and a scrambled one in two.
    const int point_bytes = scrambled ? 2 : 4;
    for (;;) {
        uint8_t command = 0;
        if (!walk.next(command) || !walk.room(1)) {
            return false;
        }
        if (command == OP_END) {
            return true;
        }
        uint8_t u = 0;
        uint8_t v = 0;
        if (scrambled && command == OP_POLY) {
            // The closing 0, 0 pair is part of the record too, so it takes its room before it is
            // tested.
            do {
                if (!walk.next_pair(u, v) || !walk.room(2)) {
                    return false;
                }
            } while (u != 0 || v != 0);
            continue;
        }
        if (command != OP_MOVE && command != OP_LINE && command != OP_CURVE && command != OP_MARK) {
            return walk.unknown_command(command);
        }
        // For OP_LINE and OP_CURVE the command's own value serves as its number of points, so
        // unknown commands must be turned away before this line.
        const int points = command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
        for (int i = 0; i < points; ++i) {
            if (!walk.next_pair(u, v) || !walk.room(point_bytes)) {
                return false;
            }
        }
    }
}

} // namespace

std::string why_glyph_does_not_decode(const GlyphFormat& format, const CodeTreeTable& tree,
                                      const uint8_t* coded, uint16_t coded_len) {
    // Answered before a walk is made, so the pointer is not used when the length is zero.
    if (coded_len == 0) {
        return "it has no coded bytes";
    }
    SymbolWalk walk(tree, coded, coded_len);
    if (format.font_type == FontType::FONT_LINEAR) {
        walk_linear(walk);
    } else {
        walk_commands(walk, format.font_type == FontType::FONT_BEZIER_SCRAMBLED);
    }
    return walk.fault();
}

} // namespace quilmar::toolkit
