// The whole conversion on arbitrary file bytes, in a temporary directory.
// Either the run ends with a fatal report and leaves no output, or the
// output is a sound font: offsets back to back from behind the code tree to
// the file's end, every glyph decoding with the file's own tree, and a
// stored checksum that agrees with its glyphs, so that converting it again
// gives no warning. Each of its glyphs must then be exactly the turned
// glyph of the input: the input's glyph decoded with the input's tree, as
// the conversion reads it, and turned, the same record byte for byte and,
// for the scrambled type, the same points in the same places.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "conversion/conversion.hpp"
#include "format/fatal_error.hpp"
#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "format/little_endian.hpp"
#include "glyph/decoder.hpp"
#include "glyph/record_walk.hpp"
#include "glyph/rotation.hpp"
#include "glyph/scrambler.hpp"
#include "work_dir.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using fuzz::check;
using fuzz::work_dir;

Bytes read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The frame of a font: header, offset table and code tree, each checked
// to lie within the file.
struct Frame {
    quilmar::FontHeader header;
    quilmar::OffsetTable offsets;
    quilmar::CodeTreeTable tree;
    size_t tree_end = 0;
};

Frame read_frame(const Bytes& font) {
    check(font.size() >= quilmar::FONT_HEADER_SIZE);
    quilmar::Signature signature;
    std::copy(font.begin(), font.begin() + 4, signature.begin());
    const auto type = quilmar::font_type_of(signature);
    check(type.has_value());
    Frame frame;
    frame.header = quilmar::parse_header_fields(*type, font.data() + 4);
    check(frame.header.is_valid());
    frame.offsets.resize(static_cast<size_t>(frame.header.offset_entry_count()));
    const size_t tree_start = quilmar::OFFSET_TABLE_START + 4 * frame.offsets.size();
    check(font.size() >= tree_start + 4);
    for (size_t i = 0; i < frame.offsets.size(); ++i) {
        frame.offsets[i] = quilmar::load_le32(&font[quilmar::OFFSET_TABLE_START + 4 * i]);
    }
    frame.tree.set_entry_bytes(0, &font[tree_start]);
    frame.tree_end = tree_start + 4 * (frame.tree.node_count() + 1u);
    check(font.size() >= frame.tree_end);
    for (size_t i = 1; i <= frame.tree.node_count(); ++i) {
        frame.tree.set_entry_bytes(i, &font[tree_start + 4 * i]);
    }
    return frame;
}

// Glyph k of the font, its coded bytes at `at`, decoded with the font's
// own tree; empty when it does not decode.
Bytes decode_at(const Frame& frame, const Bytes& font, size_t at, size_t k) {
    const auto length =
        static_cast<uint16_t>(quilmar::coded_length(frame.offsets, static_cast<int32_t>(k)));
    check(length <= quilmar::GLYPH_BUFFER_SIZE && at + length <= font.size());
    Bytes record(quilmar::GLYPH_BUFFER_SIZE);
    const int32_t record_len =
        quilmar::decode_glyph(frame.header.grid_width, frame.header.grid_height, frame.tree,
                              font.data() + at, record.data(), length, quilmar::GLYPH_BUFFER_SIZE,
                              static_cast<int32_t>(k), frame.header.font_type);
    record.resize(static_cast<size_t>(record_len));
    return record;
}

// Checks the frame and every glyph of a font the tool wrote.
void check_sound_font(const Frame& frame, const Bytes& font) {
    const size_t entries = frame.offsets.size();
    check(frame.offsets[0] == frame.tree_end);
    check(frame.offsets[entries - 1] == font.size());
    uint32_t checksum = 0;
    for (size_t k = 0; k + 1 < entries; ++k) {
        check(frame.offsets[k] <= frame.offsets[k + 1] &&
              frame.offsets[k + 1] - frame.offsets[k] <= quilmar::GLYPH_BUFFER_SIZE);
        const Bytes record = decode_at(frame, font, frame.offsets[k], k);
        check(!record.empty());
        for (const uint8_t byte : record) {
            checksum += byte;
        }
    }
    check((checksum & quilmar::CHECKSUM_MASK) == frame.tree.checksum());
}

// Where the pairs of a scrambled record that are points lie. The record's
// bytes alone do not fix its glyph: a pair 0, 0 closes a polygon or is a
// step by where it stands. Two records of the same bytes and the same
// places are the same glyph.
std::vector<size_t> scrambled_point_places(Bytes record, size_t k) {
    quilmar::ScrambleState state;
    quilmar::scramble_start(state, static_cast<int32_t>(k));
    std::vector<size_t> places;
    quilmar::walk_scrambled_pairs(
        record.data(), [&](uint8_t& byte) { byte = quilmar::unscramble_byte(state, byte); }, [] {},
        [&](const uint8_t* pair) { places.push_back(static_cast<size_t>(pair - record.data())); });
    return places;
}

// Every output glyph is the input's glyph turned. The conversion reads the
// input's glyphs one after the other from the first offset, each as long as
// its coded length says.
void check_turned_glyphs(const Bytes& input, const Frame& out_frame, const Bytes& output) {
    const Frame in_frame = read_frame(input);
    const quilmar::GlyphFormat format{in_frame.header.font_type, in_frame.header.grid_width,
                                      in_frame.header.grid_height};
    check(out_frame.header.font_type == format.font_type &&
          out_frame.offsets.size() == in_frame.offsets.size() &&
          out_frame.header.grid_width == format.out_grid_width() &&
          out_frame.header.grid_height == format.out_grid_height());
    size_t at = in_frame.offsets[0];
    for (size_t k = 0; k + 1 < in_frame.offsets.size(); ++k) {
        const Bytes record = decode_at(in_frame, input, at, k);
        check(!record.empty());
        Bytes turned = record;
        quilmar::rotate_glyph(format, turned.data(), static_cast<int32_t>(k));
        const Bytes written = decode_at(out_frame, output, out_frame.offsets[k], k);
        check(written == turned);
        if (format.font_type == quilmar::FontType::FONT_BEZIER_SCRAMBLED) {
            check(scrambled_point_places(written, k) == scrambled_point_places(record, k));
        }
        at +=
            static_cast<uint16_t>(quilmar::coded_length(in_frame.offsets, static_cast<int32_t>(k)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path input = work_dir() / "in.font";
    const std::filesystem::path output = work_dir() / "out.font";
    std::filesystem::remove(output);
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        quilmar::run_conversion({input.string(), output.string()});
    } catch (const quilmar::FatalError&) {
        std::fflush(stdout);
        check(!std::filesystem::exists(output));
        check(std::distance(std::filesystem::directory_iterator(work_dir()),
                            std::filesystem::directory_iterator()) == 1);
        return 0;
    }
    std::fflush(stdout);
    const Bytes font = read_all(output);
    const Frame frame = read_frame(font);
    check_sound_font(frame, font);
    check_turned_glyphs(Bytes(data, data + size), frame, font);
    return 0;
}
