#include "glyph/symbol_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "glyph/symbol_walk.hpp"
#include "processor/processor_features.hpp"

namespace quilmar {
namespace {

constexpr uint8_t ROOT_NODE = 1;

uint64_t load_be64(const uint8_t* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    return word;
}

} // namespace

// The root entries of one code each, and the deep nodes, as the walk finds
// them.
class SymbolTable::OneCodeEntries {
  public:
    OneCodeEntries(SymbolTable& table, DeepFilled& deep_filled)
        : table_(table), deep_filled_(deep_filled) {}

    void leaf(uint32_t first, size_t count, uint8_t symbol, unsigned length) {
        fill(first, count, symbol | RootEntry{length} << 24 | RootEntry{1} << 30,
             static_cast<uint8_t>(length), 0);
    }
    void none(uint32_t first, size_t count) { fill(first, count, 0, 0, 0); }
    void deep(uint32_t bits, uint8_t node) {
        fill(bits, 1, 0, 0, node);
        table_.meet_deep_node(node, deep_filled_);
    }

  private:
    void fill(uint32_t first, size_t count, RootEntry entry, uint8_t length, uint8_t deep_node) {
        std::fill_n(table_.entries_.begin() + first, count, entry);
        std::fill_n(table_.lengths_.begin() + first, count, length);
        std::fill_n(table_.first_lengths_.begin() + first, count, length);
        std::fill_n(table_.deep_nodes_.begin() + first, count, deep_node);
    }

    SymbolTable& table_;
    DeepFilled& deep_filled_;
};

// The first code of each ROOT_BITS bits, its symbol in the high byte and
// its length in the low one (0: none), and the deep nodes.
class SymbolTable::FirstCodes {
  public:
    FirstCodes(SymbolTable& table, std::array<uint16_t, 1u << ROOT_BITS>& codes,
               DeepFilled& deep_filled)
        : table_(table), codes_(codes), deep_filled_(deep_filled) {}

    void leaf(uint32_t first, size_t count, uint8_t symbol, unsigned length) {
        fill(first, count, static_cast<uint16_t>(symbol << 8 | length), 0);
    }
    void none(uint32_t first, size_t count) { fill(first, count, 0, 0); }
    void deep(uint32_t bits, uint8_t node) {
        fill(bits, 1, 0, node);
        table_.meet_deep_node(node, deep_filled_);
    }

  private:
    void fill(uint32_t first, size_t count, uint16_t code, uint8_t deep_node) {
        std::fill_n(codes_.begin() + first, count, code);
        std::fill_n(table_.deep_nodes_.begin() + first, count, deep_node);
    }

    SymbolTable& table_;
    std::array<uint16_t, 1u << ROOT_BITS>& codes_;
    DeepFilled& deep_filled_;
};

// The deep table of one node: the symbol in the high byte, the code's
// length from the node in the low byte (0: the walk decides).
class SymbolTable::DeepEntries {
  public:
    explicit DeepEntries(std::array<uint16_t, 1u << DEEP_BITS>& entries) : entries_(entries) {}

    void leaf(uint32_t first, size_t count, uint8_t symbol, unsigned length) {
        std::fill_n(entries_.begin() + first, count, static_cast<uint16_t>(symbol << 8 | length));
    }
    void none(uint32_t first, size_t count) { std::fill_n(entries_.begin() + first, count, 0); }
    void deep(uint32_t bits, uint8_t /*node*/) { entries_[bits] = 0; }

  private:
    std::array<uint16_t, 1u << DEEP_BITS>& entries_;
};

// The table is filled by a walk from the root that stops at depth
// ROOT_BITS, so it visits at most 2^ROOT_BITS - 1 nodes whatever the
// links, cycles included, and meets each run of entries once: a leaf at
// depth d owns the 2^(ROOT_BITS - d) entries that begin with its code. A
// tree without nodes, a link past the node count and a code longer than
// the table leave their entries at 0, which the walk then decides. Each
// node met at depth ROOT_BITS gets its own table of DEEP_BITS bits, filled
// the same way from that node when the walk first meets it. Entries of one
// code are written by the walk itself. Entries of more codes are made from
// the first codes: each takes on the code after its first one, when that
// code ends inside the same ROOT_BITS bits, and the one after that too: the
// entry for the bits that follow a code decides the next, if it needs none
// of the bits past them.
SymbolTable::SymbolTable(const CodeTreeTable& tree, RootEntryCodes codes) : tree_(tree) {
    DeepFilled deep_filled{};
    if (codes == RootEntryCodes::FIRST_ONLY) {
        OneCodeEntries entries(*this, deep_filled);
        walk_root(entries);
    } else {
        std::array<uint16_t, 1u << ROOT_BITS> first_codes;
        FirstCodes first(*this, first_codes, deep_filled);
        walk_root(first);
        take_codes_in_reach(first_codes);
    }
}

template <class Sink> void SymbolTable::walk_root(Sink& sink) {
    if (tree_.node_count() == 0) {
        sink.none(0, size_t{1} << ROOT_BITS);
    } else {
        fill_below(sink, ROOT_BITS, ROOT_NODE, 0, 0);
    }
}

// Each side of `node`, reached by the `depth` bits of `path`, owns the run of
// entries that begin with its code, in a table of `table_bits` bits.
template <class Sink>
void SymbolTable::fill_below(Sink& sink, unsigned table_bits, uint8_t node, unsigned depth,
                             uint32_t path) {
    const CodeNode& entry = tree_.entries[node];
    const unsigned length = depth + 1;
    const unsigned span = table_bits - length;
    for (const bool right : {false, true}) {
        const uint32_t code = path << 1 | (right ? 1u : 0u);
        const uint8_t child = right ? entry.right_child : entry.left_child;
        if (child == 0) {
            sink.leaf(code << span, size_t{1} << span,
                      right ? entry.right_symbol : entry.left_symbol, length);
        } else if (child > tree_.node_count()) {
            sink.none(code << span, size_t{1} << span);
        } else if (length < table_bits) {
            fill_below(sink, table_bits, child, length, code);
        } else {
            sink.deep(code, child);
        }
    }
}

void SymbolTable::meet_deep_node(uint8_t node, DeepFilled& filled) {
    if (!filled[node]) {
        filled[node] = true;
        DeepEntries entries(deep_entries_[node]);
        fill_below(entries, DEEP_BITS, node, 0, 0);
    }
}

void SymbolTable::take_codes_in_reach(const std::array<uint16_t, 1u << ROOT_BITS>& first_codes) {
    constexpr uint32_t ROOT_MASK = (1u << ROOT_BITS) - 1;
    for (uint32_t bits = 0; bits <= ROOT_MASK; ++bits) {
        RootEntry entry = 0;
        unsigned length = 0;
        unsigned count = 0;
        while (count < ENTRY_CODES) {
            const uint16_t code = first_codes[(bits << length) & ROOT_MASK];
            const unsigned code_length = code & ENTRY_LENGTH_MASK;
            if (code == 0 || length + code_length > ROOT_BITS) {
                break;
            }
            entry |= static_cast<RootEntry>(code >> 8) << 8 * count;
            length += code_length;
            ++count;
        }
        entries_[bits] = count == 0 ? 0 : entry | length << 24 | count << 30;
        lengths_[bits] = static_cast<uint8_t>(length);
        first_lengths_[bits] =
            count == 0 ? 0 : static_cast<uint8_t>(first_codes[bits] & ENTRY_LENGTH_MASK);
    }
}

// Entries of up to ENTRY_CODES codes cost some 400 000 instructions more to
// make than entries of one code, and save 16 to 21 a coded byte of real
// outlines, so they pay from about this many coded bytes on.
RootEntryCodes SymbolTable::entry_codes_worth_making(uint64_t coded_bytes) {
    constexpr uint64_t MORE_CODES_PAY_FROM = 20 * 1024;
    return coded_bytes >= MORE_CODES_PAY_FROM ? RootEntryCodes::UP_TO_ENTRY_CODES
                                              : RootEntryCodes::FIRST_ONLY;
}

// Eight bytes at a time while eight remain, after which every whole byte
// of free room is counted in; then byte by byte up to the last coded byte.
// Both leave at most 63 bits counted, so that a word refill from the tail's
// copy may always follow: it shifts by the count.
void SymbolReader::refill_word() {
    bits_ |= load_be64(coded_ + next_byte_) >> bit_count_;
    next_byte_ += (63 - bit_count_) / 8;
    bit_count_ |= 56;
}

void SymbolReader::refill_bytes() {
    while (bit_count_ < 56 && next_byte_ < coded_len_) {
        bits_ |= static_cast<uint64_t>(coded_[next_byte_++]) << (56 - bit_count_);
        bit_count_ += 8;
    }
}

// Table looks that a word refill always covers: it leaves at least 56
// bits counted. Each look gives up to ENTRY_CODES symbols and stores a
// whole entry; a group that stops at an open code gives one more, in the
// room of a look that found nothing.
constexpr int32_t LOOKS_PER_WORD = 56 / ROOT_BITS;
static_assert(LOOKS_PER_WORD >= 1);
constexpr int32_t SYMBOLS_PER_WORD = ENTRY_CODES * LOOKS_PER_WORD;
// The coded bytes a refill loads.
constexpr uintptr_t REFILL_BYTES = 8;
// The room a group may write: its last look stores a whole entry.
constexpr int32_t GROUP_ROOM = ENTRY_CODES * (LOOKS_PER_WORD - 1) + sizeof(RootEntry);

// A reader's state in locals, for the loops that run while eight coded
// bytes remain: stores to the symbols may alias anything, and would make
// members reload after each one. Pointers stand for indices so that two
// runs fit the registers. A group is one branchless refill and
// LOOKS_PER_WORD table looks with no test of the bits left or of the
// entries; from a code the root table leaves open on, its looks find
// nothing.
class SymbolReader::FastRun {
  public:
    FastRun(SymbolReader& reader, uint8_t* symbols, int32_t max)
        : reader_(reader), table_(reader.table_), symbols_(symbols), out_(symbols),
          out_end_(symbols + max), coded_end_(reader.coded_ + reader.coded_len_),
          last_refill_(reinterpret_cast<uintptr_t>(coded_end_) - REFILL_BYTES),
          last_group_out_(reinterpret_cast<uintptr_t>(out_end_) - GROUP_ROOM) {
        load();
    }

    int32_t count() const { return static_cast<int32_t>(out_ - symbols_); }

    // How many groups the run can take one after another with no test of
    // its ends. A group needs REFILL_BYTES coded bytes in front of its
    // refill, which moves on at most seven, and GROUP_ROOM bytes of room;
    // it gives at most SYMBOLS_PER_WORD symbols. Both steps are counted up
    // to a power of two, so that the counts take shifts, from the last
    // places a group may start at, which the run keeps as numbers (as
    // pointers they could lie before the bytes), so that one test of their
    // signs tells whether any group is in reach. An open code may move on
    // any distance, so the count holds only up to the first one.
    [[gnu::always_inline]] int32_t groups_in_reach() const {
        constexpr unsigned MOST_REFILL_STEP_SHIFT = 3;
        constexpr unsigned MOST_GROUP_SYMBOLS_SHIFT =
            std::countr_zero(std::bit_ceil(unsigned{SYMBOLS_PER_WORD}));
        const auto coded_room =
            static_cast<intptr_t>(last_refill_ - reinterpret_cast<uintptr_t>(next_));
        const auto out_room =
            static_cast<intptr_t>(last_group_out_ - reinterpret_cast<uintptr_t>(out_));
        if ((coded_room | out_room) < 0) {
            return 0;
        }
        const uintptr_t by_coded = static_cast<uintptr_t>(coded_room) >> MOST_REFILL_STEP_SHIFT;
        const uintptr_t by_room = static_cast<uintptr_t>(out_room) >> MOST_GROUP_SYMBOLS_SHIFT;
        return static_cast<int32_t>(std::min(by_coded, by_room)) + 1;
    }

    [[gnu::always_inline]] void refill() {
        bits_ |= load_be64(next_) >> bit_count_;
        next_ += (63 - bit_count_) / 8;
        bit_count_ |= 56;
    }

    // One look of a group: one to ENTRY_CODES codes, with no test. At a
    // code the root table leaves open the entry and its length are 0, so
    // the look consumes nothing and adds no symbol, and every later look
    // of the group finds the same bits and does the same; the group's last
    // entry tells whether it stopped there. The shift waits on the load of
    // the length alone; the entry is stored whole, its symbols first, and
    // the output moves on by the count.
    [[gnu::always_inline]] RootEntry take_look(const SymbolTable& table) {
        const auto next_bits = static_cast<uint32_t>(bits_ >> (64 - ROOT_BITS));
        const unsigned length = table.length(next_bits);
        const RootEntry entry = table.entry(next_bits);
        bits_ <<= length;
        bit_count_ -= length;
        keep_in_register(bit_count_);
        store_entry(entry);
        out_ += entry_code_count(entry);
        return entry;
    }

    // Left as it is, the compiler sums a group's lengths and takes them
    // from the count at the group's end, which keeps every length of two
    // interleaved groups alive at once and spills the runs' state to the
    // stack; an empty statement that may read and change the count makes it
    // take each length off as it comes.
    [[gnu::always_inline]] static void keep_in_register(unsigned& value) { asm("" : "+r"(value)); }

    // The symbols of an entry, and the bytes after them up to a whole
    // entry, which later ones write over or which stay past the count, in
    // one store where the bytes of a word lie in memory lowest first.
    [[gnu::always_inline]] void store_entry(RootEntry entry) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out_, &entry, sizeof entry);
        } else {
            for (unsigned k = 0; k < ENTRY_CODES; ++k) {
                out_[k] = entry_symbol(entry, k);
            }
        }
    }

    // The code the root table left open, inside a group. False when the
    // coded bytes end inside it. Inline, so that the run's state need not
    // sit in memory for a call around the loops of groups (a call costs
    // lines 3.3 million instructions more).
    [[gnu::always_inline]] bool take_open_code() {
        store();
        const int16_t symbol = reader_.open_code();
        load();
        if (symbol < 0) {
            return false;
        }
        *out_++ = static_cast<uint8_t>(symbol);
        return true;
    }

    void store() const {
        reader_.bits_ = bits_;
        reader_.bit_count_ = bit_count_;
        reader_.next_byte_ = static_cast<uint32_t>(next_ - reader_.coded_);
    }

    // What a loop of groups leaves: the symbols it gave, and whether the
    // coded bytes ended inside a code.
    struct Taken {
        int32_t count = 0;
        bool ended = false;
    };

    // Groups while the run can take one, then the last coded bytes by
    // take_tail. True when the coded bytes end inside a code.
    [[gnu::always_inline]] bool take_alone() {
        const SymbolTable& table = reader_.table_;
        bool ended = false;
        for (int32_t groups = groups_in_reach(); groups > 0 && !ended; groups = groups_in_reach()) {
            ended = take_groups_in_registers(table, groups) && !take_open_code();
        }
        if (!ended && coded_end_ - next_ < 8) {
            ended = take_tail();
        }
        return ended;
    }

    // Up to `groups` groups, up to the first that stopped at an open code;
    // true when one did. As take_groups_side_by_side, on a copy of the run.
    [[gnu::always_inline]] bool take_groups_in_registers(const SymbolTable& table, int32_t groups) {
        FastRun run = *this;
        bool open = false;
        do {
            run.refill();
            open = !run.take_group(table);
        } while (!open && --groups > 0);
        go_on_from(run);
        return open;
    }

    // The looks of one group after its refill; false when it stopped at a
    // code the root table leaves open, with the bits up to it consumed.
    [[gnu::always_inline]] bool take_group(const SymbolTable& table) {
        RootEntry last = 0;
        for (int32_t look = 0; look < LOOKS_PER_WORD; ++look) {
            last = take_look(table);
        }
        return last != 0;
    }

    // One run from the reader's state, stored back at its end. The run
    // lives in the loop's own locals, so that no store of a symbol can make
    // the compiler reload it.
    [[gnu::always_inline]] static Taken take_groups(SymbolReader& reader, uint8_t* symbols,
                                                    int32_t max) {
        FastRun run(reader, symbols, max);
        Taken taken;
        taken.ended = run.take_alone();
        run.store();
        taken.count = run.count();
        return taken;
    }

    // The codes of the last, fewer than eight, coded bytes by table looks,
    // from a copy of those bytes with zeros after them, so that the word
    // refill needs no test. While the bits that are really there cover a
    // whole group's looks, the looks go by groups as before the tail;
    // after that `left` counts the bits that are there, and a code only
    // counts if it ends inside them. True when the coded bytes end inside a
    // code the table decides: the tree walk then takes the same valid nodes
    // over the bits that are there and runs out as well. Stops, for next()
    // to go on, at a code the table leaves open and when the symbols' room
    // is full.
    //
    // A group's refill comes with at least a group's bits still there, so
    // it loads from at most one byte past the copied ones. After the
    // groups, a refill comes when fewer than ROOT_BITS bits are counted and
    // counts at least 56, so each after the first follows 43 consumed bits;
    // there are at most 63 + 56 bits to consume, so at most three refills
    // load from the copy, the last at most 14 bytes in.
    [[gnu::always_inline]] bool take_tail() {
        const auto rest = static_cast<uint32_t>(coded_end_ - next_);
        std::array<uint8_t, 24> copy{};
        copy_last_bytes(copy.data(), rest);
        const uint8_t* const real_next = next_;
        const uint8_t* const copy_end = copy.data() + rest;
        next_ = copy.data();
        const auto bits_there = [this, copy_end] {
            return static_cast<int32_t>(bit_count_) + 8 * static_cast<int32_t>(copy_end - next_);
        };
        constexpr int32_t GROUP_BITS = LOOKS_PER_WORD * ROOT_BITS;
        while (bits_there() >= GROUP_BITS && out_end_ - out_ >= GROUP_ROOM) {
            refill();
            if (!take_group(table_)) {
                break;
            }
        }
        auto left = static_cast<uint32_t>(bits_there());
        bool ended = false;
        for (;;) {
            if (bit_count_ < ROOT_BITS) {
                refill();
            }
            // The length from its own table, as in the groups, so that the
            // shift waits on its load alone. A length of 0 (an open code)
            // wraps round and goes on below.
            const auto next_bits = static_cast<uint32_t>(bits_ >> (64 - ROOT_BITS));
            const unsigned length = table_.length(next_bits);
            const RootEntry entry = table_.entry(next_bits);
            if (length - 1 < left && out_end_ - out_ >= ptrdiff_t{sizeof entry}) {
                bits_ <<= length;
                bit_count_ -= length;
                left -= length;
                store_entry(entry);
                out_ += entry_code_count(entry);
                continue;
            }
            if (entry == 0) {
                break;
            }
            // The last codes one at a time.
            const unsigned first_length = table_.first_length(next_bits);
            if (first_length > left) {
                ended = true;
                break;
            }
            if (out_ == out_end_) {
                break;
            }
            bits_ <<= first_length;
            bit_count_ -= first_length;
            left -= first_length;
            *out_++ = entry_symbol(entry, 0);
        }
        // Back to the coded bytes: any counted bits that came from the
        // zeros past them are no longer counted.
        const auto loaded = static_cast<uint32_t>(next_ - copy.data());
        const uint32_t real_loaded = loaded < rest ? loaded : rest;
        bit_count_ -= 8 * (loaded - real_loaded);
        next_ = real_next + real_loaded;
        return ended;
    }

    // The `rest` coded bytes from next_ into `copy`, whose first eight
    // bytes are zeros: one load of the last eight coded bytes, moved up to
    // the first of them, when the glyph has eight.
    [[gnu::always_inline]] void copy_last_bytes(uint8_t* copy, uint32_t rest) const {
        if (rest == 0) { // the coded bytes of an empty glyph may be no bytes at all
            return;
        }
        if (coded_end_ - reader_.coded_ < 8) {
            std::memcpy(copy, next_, rest);
            return;
        }
        uint64_t word = load_be64(coded_end_ - 8) << (8 * (8 - rest));
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        std::memcpy(copy, &word, sizeof word);
    }

    // Two runs, each as take_groups would take it: their groups
    // interleaved look by look while both can take one, for the two chains
    // of table looks depend on nothing of each other, then each alone from
    // where it stands. A run that ends inside a code stops there.
    [[gnu::always_inline]] static std::array<Taken, 2>
    take_groups_of_two(SymbolReader& first, uint8_t* first_symbols, int32_t first_max,
                       SymbolReader& second, uint8_t* second_symbols, int32_t second_max) {
        std::array<Taken, 2> taken;
        FastRun a(first, first_symbols, first_max);
        FastRun b(second, second_symbols, second_max);
        if (&first.table_ == &second.table_) {
            interleave(first.table_, a, b, taken[0].ended, taken[1].ended);
        }
        if (!taken[0].ended) {
            taken[0].ended = a.take_alone();
        }
        if (!taken[1].ended) {
            taken[1].ended = b.take_alone();
        }
        a.store();
        b.store();
        taken[0].count = a.count();
        taken[1].count = b.count();
        return taken;
    }

    // The groups of two runs of one table, look by look, while both can
    // take one and neither ended inside a code.
    [[gnu::always_inline]] static void interleave(const SymbolTable& table, FastRun& a, FastRun& b,
                                                  bool& a_ended, bool& b_ended) {
        const auto in_reach = [&a, &b] {
            const int32_t a_groups = a.groups_in_reach();
            const int32_t b_groups = b.groups_in_reach();
            return a_groups < b_groups ? a_groups : b_groups;
        };
        for (int32_t groups = in_reach(); groups > 0 && !a_ended && !b_ended; groups = in_reach()) {
            const auto [a_open, b_open] = take_groups_side_by_side(table, a, b, groups);
            a_ended = a_open && !a.take_open_code();
            b_ended = b_open && !b.take_open_code();
        }
    }

    // Up to `groups` groups of both runs, look by look, up to the first
    // group in which either stopped at an open code; whether each did. The
    // loop works on copies of the two runs that never leave the registers:
    // on the runs themselves the compiler stored their state after every
    // group, for the calls that may follow the loop.
    [[gnu::always_inline]] static std::array<bool, 2>
    take_groups_side_by_side(const SymbolTable& table, FastRun& a, FastRun& b, int32_t groups) {
        FastRun a_run = a;
        FastRun b_run = b;
        RootEntry a_last = 0;
        RootEntry b_last = 0;
        do {
            a_run.refill();
            b_run.refill();
            for (int32_t look = 0; look < LOOKS_PER_WORD; ++look) {
                a_last = a_run.take_look(table);
                b_last = b_run.take_look(table);
            }
        } while (a_last != 0 && b_last != 0 && --groups > 0);
        a.go_on_from(a_run);
        b.go_on_from(b_run);
        return {a_last == 0, b_last == 0};
    }

    // The read state and output of a copy of this run.
    [[gnu::always_inline]] void go_on_from(const FastRun& run) {
        bits_ = run.bits_;
        bit_count_ = run.bit_count_;
        next_ = run.next_;
        out_ = run.out_;
    }

    // A whole next_symbols: the groups, then a code at a time after a run
    // of groups that stopped short of both ends.
    [[gnu::always_inline]] static int32_t symbols_of_one(SymbolReader& reader, uint8_t* symbols,
                                                         int32_t max) {
        const Taken taken = take_groups(reader, symbols, max);
        return taken.ended ? taken.count
                           : reader.next_symbols_one_by_one(symbols, taken.count, max);
    }

    // A whole next_symbols_of_two, the same way for each of its runs.
    [[gnu::always_inline]] static SymbolCounts
    symbols_of_two(SymbolReader& first, uint8_t* first_symbols, int32_t first_max,
                   SymbolReader& second, uint8_t* second_symbols, int32_t second_max) {
        const auto [a, b] =
            take_groups_of_two(first, first_symbols, first_max, second, second_symbols, second_max);
        return {a.ended ? a.count
                        : first.next_symbols_one_by_one(first_symbols, a.count, first_max),
                b.ended ? b.count
                        : second.next_symbols_one_by_one(second_symbols, b.count, second_max)};
    }

    // On x86-64 the runs come twice: for any such processor, and for one
    // with BMI2, whose shift by a count in a register is one micro-op that
    // leaves the flags alone, where the plain shift takes three, and MOVBE,
    // whose load of a refill turns the bytes round on the way. Every table
    // look shifts the bits once, on the chain that the loops wait on. Each
    // form is a whole run out of line, so that the choice between them is a
    // test and a jump: a glyph of a few dozen coded bytes would otherwise
    // pay a second call's saving of registers and passing of its counts.
#if defined(__x86_64__)
    [[gnu::target("bmi2,movbe")]] static int32_t
    symbols_of_one_bmi2_movbe(SymbolReader& reader, uint8_t* symbols, int32_t max) {
        return symbols_of_one(reader, symbols, max);
    }
    [[gnu::target("bmi2,movbe")]] static SymbolCounts
    symbols_of_two_bmi2_movbe(SymbolReader& first, uint8_t* first_symbols, int32_t first_max,
                              SymbolReader& second, uint8_t* second_symbols, int32_t second_max) {
        return symbols_of_two(first, first_symbols, first_max, second, second_symbols, second_max);
    }
#endif

    [[gnu::noinline]] static int32_t symbols_of_one_any(SymbolReader& reader, uint8_t* symbols,
                                                        int32_t max) {
        return symbols_of_one(reader, symbols, max);
    }
    [[gnu::noinline]] static SymbolCounts
    symbols_of_two_any(SymbolReader& first, uint8_t* first_symbols, int32_t first_max,
                       SymbolReader& second, uint8_t* second_symbols, int32_t second_max) {
        return symbols_of_two(first, first_symbols, first_max, second, second_symbols, second_max);
    }

  private:
    void load() {
        bits_ = reader_.bits_;
        bit_count_ = reader_.bit_count_;
        next_ = reader_.coded_ + reader_.next_byte_;
    }

    SymbolReader& reader_;
    const SymbolTable& table_;
    uint8_t* const symbols_;
    uint8_t* out_;
    uint8_t* const out_end_;
    const uint8_t* const coded_end_;
    const uintptr_t last_refill_;    // where a group's refill may load from at the latest
    const uintptr_t last_group_out_; // where a group may start to store at the latest
    const uint8_t* next_ = nullptr;
    uint64_t bits_ = 0;
    unsigned bit_count_ = 0;
};

// A code the root table leaves open: one of up to ROOT_BITS + DEEP_BITS
// bits by the deep table of the node its first ROOT_BITS bits lead to,
// when that many bits are there, any other by walk_one.
int16_t SymbolReader::open_code() {
    constexpr unsigned DEEP_CODE_BITS = ROOT_BITS + DEEP_BITS;
    if (bit_count_ < DEEP_CODE_BITS) {
        refill();
    }
    const uint8_t deep = table_.deep_node(static_cast<uint32_t>(bits_ >> (64 - ROOT_BITS)));
    if (deep != 0 && bit_count_ >= DEEP_CODE_BITS) {
        const uint16_t entry = table_.deep_entry(
            deep, static_cast<uint32_t>(bits_ >> (64 - DEEP_CODE_BITS)) & ((1u << DEEP_BITS) - 1));
        if (entry != 0) {
            consume(ROOT_BITS + (entry & ENTRY_LENGTH_MASK));
            return static_cast<int16_t>(entry >> 8);
        }
    }
    return walk_one();
}

int32_t SymbolReader::next_symbols(uint8_t* symbols, int32_t max) {
#if defined(__x86_64__)
    if (fastest_ && PROCESSOR_HAS_BMI2 && PROCESSOR_HAS_MOVBE) {
        return FastRun::symbols_of_one_bmi2_movbe(*this, symbols, max);
    }
#endif
    return FastRun::symbols_of_one_any(*this, symbols, max);
}

// Near the end of the bytes or of `max`: a symbol at a time, each code
// measured against the bits that really remain. Out of line: a run seldom
// needs it, and inlined it made every run save more registers.
[[gnu::noinline]] int32_t SymbolReader::next_symbols_one_by_one(uint8_t* symbols, int32_t count,
                                                                int32_t max) {
    while (count < max) {
        const int16_t symbol = next();
        if (symbol < 0) {
            break;
        }
        symbols[count++] = static_cast<uint8_t>(symbol);
    }
    return count;
}

SymbolCounts next_symbols_of_two(SymbolReader& first, uint8_t* first_symbols, int32_t first_max,
                                 SymbolReader& second, uint8_t* second_symbols,
                                 int32_t second_max) {
#if defined(__x86_64__)
    if (first.fastest_ && second.fastest_ && PROCESSOR_HAS_BMI2 && PROCESSOR_HAS_MOVBE) {
        return SymbolReader::FastRun::symbols_of_two_bmi2_movbe(first, first_symbols, first_max,
                                                                second, second_symbols, second_max);
    }
#endif
    return SymbolReader::FastRun::symbols_of_two_any(first, first_symbols, first_max, second,
                                                     second_symbols, second_max);
}

// A code longer than the table, from the node its first ROOT_BITS bits
// lead to: the same steps as the walk from the root, one bit each. 0 with
// the state unchanged when the coded bytes end first.
int16_t SymbolReader::walk_on_from(uint8_t node) {
    const uint64_t start_bits = bits_;
    const unsigned start_count = bit_count_;
    const uint32_t start_next_byte = next_byte_;
    consume(ROOT_BITS);
    const CodeTreeTable& tree = table_.tree();
    for (;;) {
        if (bit_count_ == 0) {
            refill();
            if (bit_count_ == 0) {
                break;
            }
        }
        const bool bit = (bits_ >> 63) != 0;
        consume(1);
        const CodeNode& current = tree.entries[node];
        const uint8_t child = bit ? current.right_child : current.left_child;
        if (child == 0) {
            if (bit_count_ < ROOT_BITS) {
                refill();
            }
            return bit ? current.right_symbol : current.left_symbol;
        }
        node = child;
    }
    bits_ = start_bits;
    bit_count_ = start_count;
    next_byte_ = start_next_byte;
    return -1;
}

// The symbol the table leaves open: on from its deep node when it has one
// and its first ROOT_BITS bits are there, else by the tree walk from its
// first bit, after which the buffer starts again where the walk stopped.
int16_t SymbolReader::walk_one() {
    const uint8_t deep = table_.deep_node(static_cast<uint32_t>(bits_ >> (64 - ROOT_BITS)));
    if (deep != 0 && bit_count_ >= ROOT_BITS) {
        const int16_t symbol = walk_on_from(deep);
        if (symbol >= 0) {
            return symbol;
        }
    }
    uint16_t read_pos = this->read_pos();
    uint8_t read_mask = this->read_mask();
    const int16_t symbol =
        read_symbol(table_.tree(), coded_, static_cast<uint16_t>(coded_len_), read_pos, read_mask);
    if (symbol < 0) {
        return symbol;
    }
    next_byte_ = read_pos;
    bits_ = 0;
    bit_count_ = 0;
    refill();
    consume(static_cast<unsigned>(std::countl_zero(read_mask)));
    return symbol;
}

} // namespace quilmar
