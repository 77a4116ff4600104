#include "conversion/glyph_turn.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {

void refuse_unturned_glyph() {
    fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
}

void decode_glyphs(const SymbolTable& table, const uint8_t* coded, uint16_t coded_len,
                   const uint8_t* second_coded, uint16_t second_coded_len, TurnBuffers& buffers) {
    GlyphRoom& first = buffers.rooms[0];
    SymbolReader reader(table, coded, coded_len);
    if (second_coded == nullptr) {
        first.symbol_count = reader.next_symbols(first.symbols.data(), GLYPH_CAPACITY);
        return;
    }
    GlyphRoom& second = buffers.rooms[1];
    SymbolReader second_reader(table, second_coded, second_coded_len);
    const SymbolCounts counts =
        next_symbols_of_two(reader, first.symbols.data(), GLYPH_CAPACITY, second_reader,
                            second.symbols.data(), GLYPH_CAPACITY);
    first.symbol_count = counts.first;
    second.symbol_count = counts.second;
}

} // namespace quilmar
