// The whole conversion on arbitrary file bytes, in a temporary directory.
// Either the run ends with a fatal report and leaves no output, or the
// output is a sound font: offsets back to back from behind the code tree to
// the file's end, every glyph decoding with the file's own tree, and a
// stored checksum that agrees with its glyphs, so that converting it again
// gives no warning.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver/conversion.hpp"
#include "format/fatal_error.hpp"
#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "format/little_endian.hpp"
#include "glyph/decoder.hpp"
#include "work_dir.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using fuzz::check;
using fuzz::work_dir;

Bytes read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Checks the frame and every glyph of a font the tool wrote.
void check_sound_font(const Bytes& font) {
    check(font.size() >= quilmar::FONT_HEADER_SIZE);
    quilmar::Signature signature;
    std::copy(font.begin(), font.begin() + 4, signature.begin());
    const auto type = quilmar::font_type_of(signature);
    check(type.has_value());
    const quilmar::FontHeader header = quilmar::parse_header_fields(*type, font.data() + 4);
    check(header.is_valid());
    const auto entries = static_cast<size_t>(header.offset_entry_count());
    const size_t tree_start = quilmar::OFFSET_TABLE_START + 4 * entries;
    check(font.size() >= tree_start + 4);
    quilmar::CodeTreeTable tree;
    tree.set_entry_bytes(0, &font[tree_start]);
    const size_t tree_end = tree_start + 4 * (tree.node_count() + 1u);
    check(font.size() >= tree_end);
    for (size_t i = 1; i <= tree.node_count(); ++i) {
        tree.set_entry_bytes(i, &font[tree_start + 4 * i]);
    }
    auto offset = [&](size_t i) {
        return quilmar::load_le32(&font[quilmar::OFFSET_TABLE_START + 4 * i]);
    };
    check(offset(0) == tree_end);
    check(offset(entries - 1) == font.size());
    Bytes record(quilmar::GLYPH_BUFFER_SIZE);
    uint32_t checksum = 0;
    for (size_t k = 0; k + 1 < entries; ++k) {
        check(offset(k) <= offset(k + 1) &&
              offset(k + 1) - offset(k) <= quilmar::GLYPH_BUFFER_SIZE);
        const int32_t length = quilmar::decode_glyph(
            header.grid_width, header.grid_height, tree, font.data() + offset(k), record.data(),
            static_cast<uint16_t>(offset(k + 1) - offset(k)), quilmar::GLYPH_BUFFER_SIZE,
            static_cast<int32_t>(k), header.font_type);
        check(length > 0);
        for (int32_t i = 0; i < length; ++i) {
            checksum += record[static_cast<size_t>(i)];
        }
    }
    check((checksum & quilmar::CHECKSUM_MASK) == tree.checksum());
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
    check_sound_font(read_all(output));
    return 0;
}
