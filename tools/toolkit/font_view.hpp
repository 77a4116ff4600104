// A font read glyph by glyph: its frame (header, offset table and code tree)
// is read once and kept, each glyph's coded bytes are read only when asked
// for and decoded with the font's own tree. Nothing behind the last glyph
// the offsets name is ever read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "toolkit/font_bytes.hpp"

namespace quilmar {
class SymbolTable;
}

namespace quilmar::toolkit {
class ProgressMeter;
}

namespace quilmar::toolkit {

struct FontView {
    FontHeader header;
    OffsetTable offsets;
    CodeTreeTable tree;

    // Throws std::runtime_error, saying what is wrong, when the file is no
    // font of the three types, its header is invalid or the frame does not
    // fit the file; ReadError when it cannot be read. A file that does not
    // begin with a signature is refused after its first four bytes.
    explicit FontView(Bytes bytes);
    explicit FontView(std::shared_ptr<FontBytes> bytes);

    GlyphFormat format() const { return {header.font_type, header.grid_width, header.grid_height}; }
    size_t tree_start() const { return OFFSET_TABLE_START + 4 * offsets.size(); }
    size_t tree_end() const { return tree_start() + CODE_ENTRY_SIZE * (tree.node_count() + 1u); }
    // The whole size of a regular file or of bytes in memory; of a stream,
    // the bytes up to the end of the last glyph the offsets name.
    uint64_t file_size() const { return file_size_; }
    // Whether glyph k's coded bytes lie where a reader finds them: behind
    // the glyph before it, at most 16384 of them, inside the file.
    bool coded_bytes_found(int32_t glyph_index) const;
    // Glyph k's coded bytes; empty when they are not found. Throws ReadError.
    Bytes coded_bytes(int32_t glyph_index) const;
    // Glyph k's coded bytes, or nullopt when they are not found. Throws
    // ReadError. A pass over many glyphs reads them on one thread, in order,
    // and decodes them on any.
    std::optional<Bytes> found_coded_bytes(int32_t glyph_index) const;
    // Glyph k decoded with the font's own tree; empty when it does not
    // decode or its bytes are not found. Throws ReadError.
    Bytes record(int32_t glyph_index) const;
    // The same from the bytes found_coded_bytes() read. Safe on any thread.
    Bytes record(int32_t glyph_index, const std::optional<Bytes>& coded) const;
    // Glyph k's coded bytes, read by coded_bytes(), decoded; empty when
    // they do not decode. Safe on any thread.
    Bytes decoded(int32_t glyph_index, const Bytes& coded) const;

    struct RecordSum {
        uint32_t sum = 0;           // of every record's bytes
        int32_t without_record = 0; // glyphs whose bytes are not found or do not decode
    };
    // Every glyph's record summed; `progress`, if any, steps once a glyph.
    // The glyphs are decoded on every processor there is.
    RecordSum record_sum(ProgressMeter* progress = nullptr) const;
    uint32_t record_checksum(ProgressMeter* progress = nullptr) const {
        return record_sum(progress).sum;
    }

  private:
    void read_frame();
    uint64_t last_glyph_end() const;

    std::shared_ptr<FontBytes> bytes_;
    std::shared_ptr<const SymbolTable> symbols_;
    uint64_t file_size_ = 0;
};

} // namespace quilmar::toolkit
