#include "toolkit/glyph_diagnosis.hpp"

#include "glyph/symbol_walk.hpp"
#include "grammar/glyph_grammar.hpp"
#include "grammar/symbol_sources.hpp"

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
    // Room for `bytes` more record bytes, or the reason to stop.
    bool room(int32_t bytes) {
        record_length_ += bytes;
        if (record_length_ > CAPACITY) {
            fault_ = "its record passes " + std::to_string(CAPACITY) + " bytes";
            return false;
        }
        return true;
    }
    void unknown_command(uint8_t command) {
        fault_ =
            "unknown command " + std::to_string(command) + " at symbol " + std::to_string(count_);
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
    std::string fault_ = "it does not decode";
};

// A visitor of the glyph grammar that counts the record's bytes as the
// decoder would write them, the way decode_glyph measures its room: a
// linear contour whole, a command byte and each pair of a command as it
// comes.
class RoomWatch {
  public:
    RoomWatch(SymbolWalk& walk, FontType font_type)
        : walk_(walk), pair_bytes_(font_type == FontType::FONT_BEZIER ? 4 : 2) {}

    bool contour(uint16_t points) { return walk_.room(2 * (points + 1)); }
    bool command(uint8_t command, CommandForm form) {
        if (!walk_.room(1)) {
            return false;
        }
        if (form.shape == CommandShape::UNKNOWN) {
            walk_.unknown_command(command);
        }
        return true;
    }
    bool pair(const SymbolPair&, PairRole role) {
        return role == PairRole::CONTOUR_START || role == PairRole::CONTOUR_NEXT ||
               walk_.room(pair_bytes_);
    }

  private:
    SymbolWalk& walk_;
    int32_t pair_bytes_;
};

} // namespace

std::string why_glyph_does_not_decode(const GlyphFormat& format, const CodeTreeTable& tree,
                                      const uint8_t* coded, uint16_t coded_len) {
    if (coded_len == 0) {
        return "it has no coded bytes";
    }
    SymbolWalk walk(tree, coded, coded_len);
    SymbolsOneByOne<SymbolWalk> source(walk);
    RoomWatch watch(walk, format.font_type);
    parse_glyph(format.font_type, source, watch);
    return walk.fault();
}

} // namespace quilmar::toolkit
