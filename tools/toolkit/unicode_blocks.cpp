/*
 * Finds the named block of a character code by binary search in a fixed table, which has gaps
 * between some of its blocks.
 */
#include "toolkit/unicode_blocks.hpp"

#include <algorithm>
#include <iterator>

namespace quilmar::toolkit {
namespace {

// In order of their codes, none overlapping.
constexpr UnicodeBlock BLOCKS[] = {
    {0x0000, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplement"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2C60, 0x2C7F, "Latin Extended-C"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFFF0, 0xFFFF, "Specials"},
    {0x1D400, 0x1D7FF, "Mathematical Alphanumeric Symbols"},
    {0x1F600, 0x1F64F, "Emoticons"},
};

} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const UnicodeBlock* unicode_block_of(uint32_t code) {
    // Finds the first block that does not end before the code. This needs the ends to rise through
    // the table, so a new block must go in at its place in code order.
    const auto* block =
        std::lower_bound(std::begin(BLOCKS), std::end(BLOCKS), code,
                         [](const UnicodeBlock& b, uint32_t c) { return b.last < c; });
    // The search looks only at block ends, so the start is checked here: 0x0700 lands on Thai,
    // which starts at 0x0E00, and gives nullptr. The end test has to come first, because a code
    // above 0x1F64F finds no block to read.
    return block != std::end(BLOCKS) && block->first <= code ? block : nullptr;
}

} // namespace quilmar::toolkit
