#include "conversion/startup.hpp"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "conversion/console.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "format/little_endian.hpp"
#include "platform/worker_pool.hpp"

namespace quilmar {
namespace {

std::string name_from(const std::vector<std::string>& args, size_t index, const char* prompt) {
    return args.size() > index ? args[index] : prompt_for_name(prompt);
}

FontType read_font_type(InputFile& input) {
    Signature signature{};
    const size_t got = input.read_some(signature.data(), signature.size());
    const std::optional<FontType> font_type = font_type_of(signature);
    if (got != signature.size() || !font_type) {
        fatal_error(msg::INVALID_FONT_TYPE, QUILMAR, __LINE__);
    }
    return *font_type;
}

// Inputs from this size on have their output's room made ahead.
constexpr uint64_t OUTPUT_ROOM_AHEAD_FROM = 1024 * 1024;
// The room ahead leaves out this fraction of the input's size.
constexpr uint64_t OUTPUT_ROOM_SHORT_BY = 64;

// The new font takes about as many bytes as the input: its glyphs hold the
// same symbols under a code built for them. Their room is made while the
// scanning pass runs, where another processor is there to make it and the
// font is large enough to gain by it. It ends a little short of the
// input's size (fonts have come out between 0.04% shorter and 0.15% longer),
// so that the writes almost always take the file past its room and it
// need not be cut back at the end.
void reserve_output_room(RunState& state) {
    const uint64_t size = state.input.size();
    if (size >= OUTPUT_ROOM_AHEAD_FROM && usable_processors() > 1) {
        state.output.reserve(size - size / OUTPUT_ROOM_SHORT_BY);
    }
}

} // namespace

FontHeader read_header(InputFile& input) {
    const FontType font_type = read_font_type(input);
    uint8_t fields[FONT_HEADER_SIZE - sizeof(Signature)];
    input.read_exact(fields, sizeof fields);
    FontHeader header = parse_header_fields(font_type, fields);
    if (!header.is_valid()) {
        fatal_error(msg::INVALID_FONT_HEADER, QUILMAR, __LINE__);
    }
    return header;
}

// The name exists even where it cannot be read, so such a file is not
// replaced without asking.
bool name_exists(const std::string& name) {
    struct stat info {};
    return lstat(name.c_str(), &info) == 0;
}

void allocate_offset_table(RunState& state) {
    state.offsets.assign(static_cast<size_t>(state.header.offset_entry_count()), 0);
}

// In one read into the entries themselves, each then taken as the
// little-endian number the file holds.
void read_offset_table(RunState& state) {
    auto* bytes = reinterpret_cast<uint8_t*>(state.offsets.data());
    state.input.read_exact(bytes, state.offsets.size() * sizeof(uint32_t));
    for (size_t i = 0; i < state.offsets.size(); ++i) {
        state.offsets[i] = load_le32(bytes + i * sizeof(uint32_t));
    }
}

// Entries behind node_count stay zero, so no walk depends on what memory held.
// The file's size bounds the coded bytes the symbol table serves; a size
// that cannot be had counts as a large one.
void read_code_tree(RunState& state) {
    uint8_t bytes[CODE_ENTRY_SIZE];
    state.input.read_exact(bytes, sizeof bytes);
    state.input_tree.set_entry_bytes(0, bytes);
    for (size_t i = 1; i <= state.input_tree.node_count(); ++i) {
        state.input.read_exact(bytes, sizeof bytes);
        state.input_tree.set_entry_bytes(i, bytes);
    }
    state.stored_checksum = state.input_tree.checksum();
    const uint64_t file_size = state.input.size();
    state.input_symbols = std::make_unique<SymbolTable>(
        state.input_tree, file_size == 0 ? RootEntryCodes::UP_TO_ENTRY_CODES
                                         : SymbolTable::entry_codes_worth_making(file_size));
}

void write_output_frame(RunState& state) {
    FontHeader out = state.header;
    out.grid_width = state.format.out_grid_width();
    out.grid_height = state.format.out_grid_height();
    const auto header_bytes = serialize_header(out);
    state.output.write(header_bytes.data(), header_bytes.size());
    // The offset table's place, filled in once the glyphs are written. What
    // it holds until then does not matter, so the input's entries at hand
    // fill it: a table of zeros would take fresh memory the size of the
    // table at every start-up. The write is the same size either way, so
    // an output that cannot take it fails here as before.
    const auto* place = reinterpret_cast<const uint8_t*>(state.offsets.data());
    state.output.write(place, state.offsets.size() * sizeof(uint32_t));
}

void start_up(RunState& state, const std::vector<std::string>& args) {
    state.input_name = name_from(args, 0, INPUT_NAME_PROMPT);
    state.output_name = name_from(args, 1, OUTPUT_NAME_PROMPT);

    if (!state.input.open(state.input_name)) {
        fatal_file_error(msg::CANNOT_OPEN_INPUT, QUILMAR, __LINE__, state.input_name, errno);
    }
    state.header = read_header(state.input);
    state.format =
        GlyphFormat{state.header.font_type, state.header.grid_width, state.header.grid_height};

    if (name_exists(state.output_name) && !ask_to_replace(state.output_name)) {
        fatal_error(msg::ABORT, QUILMAR, __LINE__);
    }
    state.output.create(state.output_name);
    allocate_offset_table(state);
    print_summary(state.input_name, state.output_name, state.header.font_type);

    read_offset_table(state);
    read_code_tree(state);
    write_output_frame(state);
    reserve_output_room(state);
}

} // namespace quilmar
