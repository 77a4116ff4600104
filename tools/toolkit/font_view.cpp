/*
 * Loads a font's frame on construction and then serves each glyph's coded bytes and decoded record
 * on request. Construction has a fixed order: the frame is read and checked, the symbol table is
 * made from the finished tree, and the file size is settled from the offsets. A glyph's path runs
 * from its two offsets through the byte source to the decoder, which uses the shared symbol table.
 * The record sum takes that path for the whole font, with reading and decoding as separate steps
 * so that the decoding can be spread over threads.
 */
#include "toolkit/font_view.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "format/little_endian.hpp"
#include "glyph/decoder.hpp"
#include "glyph/symbol_reader.hpp"
#include "toolkit/glyphs_on_threads.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::toolkit {
namespace {

std::string invalid_header_text(const FontHeader& header) {
    return "its header is invalid: characters " + std::to_string(header.first_char) + " to " +
           std::to_string(header.last_char) + ", grid " + std::to_string(header.grid_width) +
           " x " + std::to_string(header.grid_height) +
           " (the range may not run backwards, grid sizes are 1 to 256)";
}

} // namespace

FontView::FontView(Bytes bytes) : FontView(bytes_in_memory(std::move(bytes))) {}

FontView::FontView(std::shared_ptr<FontBytes> bytes) : bytes_(std::move(bytes)) {
    read_frame();
    symbols_ = std::make_shared<const SymbolTable>(tree);
    file_size_ = bytes_->settle(last_glyph_end());
}

// Piece by piece, each piece only once the one before has made sense: the
// signature decides whether anything more is read at all.
void FontView::read_frame() {
    Signature signature{};
    // A short read counts as no signature, so a file of fewer than four bytes fails with the same
    // message as one of a foreign type.
    const auto type = bytes_->read_some(0, signature.data(), signature.size()) == signature.size()
                          ? font_type_of(signature)
                          : std::nullopt;
    if (!type) {
        throw std::runtime_error("it does not begin with the signature of a font type");
    }
    uint8_t fields[FONT_HEADER_SIZE - 4];
    if (bytes_->read_some(4, fields, sizeof fields) != sizeof fields) {
        throw std::runtime_error("the file ends inside its header");
    }
    header = parse_header_fields(*type, fields);
    if (!header.is_valid()) {
        throw std::runtime_error(invalid_header_text(header));
    }
    // Glyph k runs from entry k to entry k + 1, so the last glyph needs an entry behind it. The
    // header must have passed its check first, since the count is worked out from it.
    offsets.resize(static_cast<size_t>(header.offset_entry_count()));
    // The offset table and the tree's header entry.
    Bytes table(4 * offsets.size() + CODE_ENTRY_SIZE);
    if (bytes_->read_some(OFFSET_TABLE_START, table.data(), table.size()) != table.size()) {
        throw std::runtime_error("the file ends inside its offset table");
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = load_le32(&table[4 * i]);
    }
    // Entry 0 lies right behind the offsets and came in with them. It must be set before
    // node_count() is asked, which says how many entries are still to be read.
    tree.set_entry_bytes(0, &table[4 * offsets.size()]);
    Bytes nodes(CODE_ENTRY_SIZE * tree.node_count());
    if (bytes_->read_some(tree_start() + CODE_ENTRY_SIZE, nodes.data(), nodes.size()) !=
        nodes.size()) {
        throw std::runtime_error("the file ends inside its code tree");
    }
    // The buffer starts with entry 1, hence the i - 1: entry 3 lies at twice CODE_ENTRY_SIZE.
    for (size_t i = 1; i <= tree.node_count(); ++i) {
        tree.set_entry_bytes(i, &nodes[CODE_ENTRY_SIZE * (i - 1)]);
    }
}

// The furthest byte a glyph reader could want: the end of the last glyph
// whose offsets run forwards by at most 16384 bytes, else the frame's end.
uint64_t FontView::last_glyph_end() const {
    uint64_t end = tree_end();
    for (size_t k = 0; k + 1 < offsets.size(); ++k) {
        // Each pair is judged by itself because offsets may run backwards: with 100, 500, 400 the
        // first glyph counts and the second does not, so the end is 500 unless the tree ends
        // later.
        if (offsets[k] <= offsets[k + 1] && offsets[k + 1] - offsets[k] <= GLYPH_BUFFER_SIZE) {
            end = std::max<uint64_t>(end, offsets[k + 1]);
        }
    }
    return end;
}

// The index must be that of a glyph in the font, as it goes straight into the offsets. The order
// test stands before the subtraction so that the difference is never taken backwards. Two equal
// offsets make an empty glyph, which counts as found if it lies inside the file.
bool FontView::coded_bytes_found(int32_t glyph_index) const {
    const auto k = static_cast<size_t>(glyph_index);
    return offsets[k] <= offsets[k + 1] && offsets[k + 1] - offsets[k] <= GLYPH_BUFFER_SIZE &&
           offsets[k + 1] <= file_size_;
}

Bytes FontView::coded_bytes(int32_t glyph_index) const {
    if (!coded_bytes_found(glyph_index)) {
        return {};
    }
    const auto k = static_cast<size_t>(glyph_index);
    Bytes coded(offsets[k + 1] - offsets[k]);
    if (bytes_->read_some(offsets[k], coded.data(), coded.size()) != coded.size()) {
        throw ReadError("the font file became shorter while it was read");
    }
    return coded;
}

// Keeps apart what coded_bytes alone does not: an empty glyph gives an empty vector, one that is
// not found gives nullopt.
std::optional<Bytes> FontView::found_coded_bytes(int32_t glyph_index) const {
    if (!coded_bytes_found(glyph_index)) {
        return std::nullopt;
    }
    return coded_bytes(glyph_index);
}

Bytes FontView::record(int32_t glyph_index) const {
    return record(glyph_index, found_coded_bytes(glyph_index));
}

Bytes FontView::record(int32_t glyph_index, const std::optional<Bytes>& coded) const {
    return coded ? decoded(glyph_index, *coded) : Bytes{};
}

Bytes FontView::decoded(int32_t glyph_index, const Bytes& coded) const {
    // An empty vector may have no storage to point at.
    const uint8_t nothing = 0;
    // The decoder writes the record from its start: its room is not cleared
    // first, and only the record's own bytes are kept.
    const auto room = std::make_unique_for_overwrite<uint8_t[]>(GLYPH_BUFFER_SIZE);
    // The length fits in 16 bits because coded_bytes returns at most 16384 bytes. The result n is
    // the number of record bytes to keep.
    const int32_t n = decode_glyph(header.grid_width, header.grid_height, *symbols_,
                                   coded.empty() ? &nothing : coded.data(), room.get(),
                                   static_cast<uint16_t>(coded.size()), GLYPH_BUFFER_SIZE,
                                   glyph_index, header.font_type);
    return Bytes(room.get(), room.get() + n);
}

FontView::RecordSum FontView::record_sum(ProgressMeter* progress) const {
    RecordSum total;
    // Glyphs whose bytes are not found add nothing.
    in_order_on_threads<std::optional<Bytes>, RecordSum>(
        static_cast<size_t>(header.glyph_count()),
        [&](size_t k) { return found_coded_bytes(static_cast<int32_t>(k)); },
        [&](size_t k, const std::optional<Bytes>& coded) {
            // Each glyph is summed into a value of its own, so that glyphs decoded at the same
            // time share no counter.
            RecordSum glyph;
            const Bytes glyph_record = record(static_cast<int32_t>(k), coded);
            glyph.without_record = glyph_record.empty() ? 1 : 0;
            for (uint8_t byte : glyph_record) {
                // The sum is unsigned and wraps at 32 bits, so it is the same in whatever order
                // bytes are added.
                glyph.sum += byte;
            }
            return glyph;
        },
        [&](const RecordSum& glyph) {
            // Only this step touches the total and the progress meter; the decoding step hands its
            // figures over as a value.
            total.sum += glyph.sum;
            total.without_record += glyph.without_record;
            if (progress != nullptr) {
                progress->step();
            }
            return true;
        });
    return total;
}

} // namespace quilmar::toolkit
