// The fast symbol reader against the plain tree walk, on arbitrary code
// trees and coded bytes of any length. Read side by side, the two must give
// the same symbol and leave the same read position at every step, and the
// end of the coded bytes at the same symbol; decode_glyph must give the
// record that decoding the walk's symbols gives. Split in two glyphs, the
// coded bytes decoded side by side must give each glyph what the walk gives
// it alone, up to its maximum. The coded bytes sit in buffers of exactly
// their length, and the symbols in buffers of exactly the maximum, so any
// read or write past them is caught.
//
// Input layout, shared with fuzz_decode_glyph and its seeds: see
// glyph_input.hpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/font_file.hpp"
#include "glyph/decoder.hpp"
#include "glyph/record_building.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/symbol_walk.hpp"
#include "glyph_input.hpp"

namespace {

using fuzz::check;

// The reference: one tree step per bit.
class WalkedSymbols {
  public:
    WalkedSymbols(const quilmar::CodeTreeTable& tree, const std::vector<uint8_t>& coded)
        : tree_(tree), coded_(coded) {}

    int16_t next_symbol() {
        return quilmar::read_symbol(tree_, coded_.data(), static_cast<uint16_t>(coded_.size()),
                                    read_pos, read_mask);
    }
    bool next(uint8_t& symbol) {
        const int16_t result = next_symbol();
        symbol = static_cast<uint8_t>(result);
        return result >= 0;
    }

    uint16_t read_pos = 0;
    uint8_t read_mask = 0x80;

  private:
    const quilmar::CodeTreeTable& tree_;
    const std::vector<uint8_t>& coded_;
};

// Every symbol one at a time, and then in runs of growing length; the
// walk's symbols are returned.
std::vector<uint8_t> compare_symbol_by_symbol(const quilmar::CodeTreeTable& tree,
                                              const quilmar::SymbolTable& table,
                                              const std::vector<uint8_t>& coded) {
    quilmar::SymbolReader fast(table, coded.data(), static_cast<uint16_t>(coded.size()));
    WalkedSymbols walk(tree, coded);
    std::vector<uint8_t> symbols;
    for (;;) {
        const int16_t expected = walk.next_symbol();
        check(fast.next() == expected);
        check(fast.read_pos() == walk.read_pos && fast.read_mask() == walk.read_mask);
        if (expected < 0) {
            // Asking again past the end changes nothing.
            check(fast.next() == expected);
            check(fast.read_pos() == walk.read_pos && fast.read_mask() == walk.read_mask);
            return symbols;
        }
        symbols.push_back(static_cast<uint8_t>(expected));
    }
}

void compare_runs(const quilmar::SymbolTable& table, const std::vector<uint8_t>& coded,
                  const std::vector<uint8_t>& expected, uint16_t end_pos, uint8_t end_mask,
                  quilmar::ReaderInstructions instructions) {
    quilmar::SymbolReader fast(table, coded.data(), static_cast<uint16_t>(coded.size()),
                               instructions);
    std::vector<uint8_t> symbols;
    for (int32_t run = 1;; ++run) {
        // Each run into a buffer of exactly its length.
        std::vector<uint8_t> chunk(static_cast<size_t>(run));
        const int32_t got = fast.next_symbols(chunk.data(), run);
        check(got >= 0 && got <= run &&
              symbols.size() + static_cast<size_t>(got) <= expected.size());
        symbols.insert(symbols.end(), chunk.begin(), chunk.begin() + got);
        if (got < run) {
            break;
        }
    }
    check(symbols == expected);
    check(fast.read_pos() == end_pos && fast.read_mask() == end_mask);
}

// A glyph's coded bytes in a buffer of their own, what the walk reads from
// them in up to `max` symbols, and a symbol buffer of exactly `max` bytes.
struct GlyphPart {
    GlyphPart(const quilmar::CodeTreeTable& tree, const std::vector<uint8_t>& all, size_t start,
              size_t length, int32_t max)
        : coded(all.begin() + static_cast<std::ptrdiff_t>(start),
                all.begin() + static_cast<std::ptrdiff_t>(start + length)),
          symbols(static_cast<size_t>(max)) {
        WalkedSymbols walk(tree, coded);
        uint8_t symbol = 0;
        while (static_cast<int32_t>(walked.size()) < max && walk.next(symbol)) {
            walked.push_back(symbol);
        }
        end_pos = walk.read_pos;
        end_mask = walk.read_mask;
    }

    void check_run(const quilmar::SymbolReader& reader, int32_t count) const {
        check(count >= 0 && static_cast<size_t>(count) == walked.size());
        check(std::equal(walked.begin(), walked.end(), symbols.begin()));
        check(reader.read_pos() == end_pos && reader.read_mask() == end_mask);
    }

    std::vector<uint8_t> coded;
    std::vector<uint8_t> symbols;
    std::vector<uint8_t> walked;
    uint16_t end_pos = 0;
    uint8_t end_mask = 0;
};

// The coded bytes as two glyphs, split where the glyph index says, each
// with a maximum made from the capacity: both decoded side by side, and
// each alone.
void compare_two_at_once(const fuzz::GlyphInput& input, const quilmar::SymbolTable& table,
                         quilmar::ReaderInstructions instructions) {
    const size_t split = static_cast<size_t>(input.glyph_index) % (input.coded.size() + 1);
    const int32_t first_max = input.capacity;
    const int32_t second_max = static_cast<uint16_t>(input.capacity << 8 | input.capacity >> 8);
    GlyphPart first(input.tree, input.coded, 0, split, first_max);
    GlyphPart second(input.tree, input.coded, split, input.coded.size() - split, second_max);

    quilmar::SymbolReader first_reader(table, first.coded.data(),
                                       static_cast<uint16_t>(first.coded.size()), instructions);
    quilmar::SymbolReader second_reader(table, second.coded.data(),
                                        static_cast<uint16_t>(second.coded.size()), instructions);
    const quilmar::SymbolCounts counts =
        quilmar::next_symbols_of_two(first_reader, first.symbols.data(), first_max, second_reader,
                                     second.symbols.data(), second_max);
    first.check_run(first_reader, counts.first);
    second.check_run(second_reader, counts.second);

    for (GlyphPart* part : {&first, &second}) {
        quilmar::SymbolReader alone(table, part->coded.data(),
                                    static_cast<uint16_t>(part->coded.size()), instructions);
        std::fill(part->symbols.begin(), part->symbols.end(), 0);
        const int32_t count =
            alone.next_symbols(part->symbols.data(), static_cast<int32_t>(part->symbols.size()));
        part->check_run(alone, count);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::GlyphInput input = fuzz::read_glyph_input(data, size);
    // Both kinds of root entries, and the runs on both instruction sets the
    // reader may use.
    for (const quilmar::RootEntryCodes codes :
         {quilmar::RootEntryCodes::UP_TO_ENTRY_CODES, quilmar::RootEntryCodes::FIRST_ONLY}) {
        const quilmar::SymbolTable table(input.tree, codes);
        const std::vector<uint8_t> symbols =
            compare_symbol_by_symbol(input.tree, table, input.coded);
        for (const quilmar::ReaderInstructions instructions :
             {quilmar::ReaderInstructions::ANY_PROCESSOR, quilmar::ReaderInstructions::FASTEST}) {
            WalkedSymbols walk(input.tree, input.coded);
            while (walk.next_symbol() >= 0) {
            }
            compare_runs(table, input.coded, symbols, walk.read_pos, walk.read_mask, instructions);
            compare_two_at_once(input, table, instructions);
        }
    }

    const quilmar::FontType font_type = input.format.font_type;
    const int16_t grid_width = input.format.grid_width;
    const int16_t grid_height = input.format.grid_height;
    std::vector<uint8_t> record(input.capacity);
    std::vector<uint8_t> expected(input.capacity);
    const int32_t length = quilmar::decode_glyph(
        grid_width, grid_height, input.tree, input.coded.data(), record.data(),
        static_cast<uint16_t>(input.coded.size()), input.capacity, input.glyph_index, font_type);
    WalkedSymbols walk(input.tree, input.coded);
    const int32_t expected_length =
        quilmar::build_record(input.format, quilmar::SymbolsOneByOne<WalkedSymbols>(walk),
                              expected.data(), input.capacity, input.glyph_index);
    check(length == expected_length);
    check(std::equal(record.begin(), record.begin() + length, expected.begin()));
    return 0;
}
