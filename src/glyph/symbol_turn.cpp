#include "glyph/symbol_turn.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"
#include "glyph/turn_geometry.hpp"

namespace quilmar {
namespace {

// Four lanes of 16 bits, of which the walk uses two: x in lane 0, y in
// lane 1. The compilers map them onto the processor's vector registers.
using Lanes = uint16_t __attribute__((vector_size(8)));
using LaneWords = uint32_t __attribute__((vector_size(8)));
using LaneSums = uint32_t __attribute__((vector_size(16)));
// Eight lanes of 16 bits, for a run of eight steps at once.
using Wide = uint16_t __attribute__((vector_size(16)));

// The lanes hold values offset by 0x8000 (the offset adds to a value and
// takes nothing from a sum with a plain one), so that their signed order
// is the values' unsigned order.
constexpr uint16_t LANE_OFFSET = 0x8000;

template <typename V> struct SignedLanesOf;
template <> struct SignedLanesOf<Lanes> { using Type = int16_t __attribute__((vector_size(8))); };
template <> struct SignedLanesOf<Wide> { using Type = int16_t __attribute__((vector_size(16))); };

// The lower and the higher of each pair of offset lanes.
template <typename V> V lower(V a, V b) {
    const auto sa = reinterpret_cast<typename SignedLanesOf<V>::Type>(a);
    const auto sb = reinterpret_cast<typename SignedLanesOf<V>::Type>(b);
    return reinterpret_cast<V>(sa < sb ? sa : sb);
}
template <typename V> V higher(V a, V b) {
    const auto sa = reinterpret_cast<typename SignedLanesOf<V>::Type>(a);
    const auto sb = reinterpret_cast<typename SignedLanesOf<V>::Type>(b);
    return reinterpret_cast<V>(sa > sb ? sa : sb);
}

// The two bytes of a pair in lanes 0 and 1.
Lanes pair_lanes(const uint8_t* pair) {
    const uint32_t both = pair[0] | static_cast<uint32_t>(pair[1]) << 16;
    return reinterpret_cast<Lanes>(LaneWords{both, 0});
}

// A coordinate to its offset lane, or an offset lane back to its value.
uint16_t coordinate(uint16_t lane) {
    return static_cast<uint16_t>(lane ^ LANE_OFFSET);
}

const Wide WIDE_OFFSET = Wide{} + LANE_OFFSET;

// a mod grid, offset, for an offset a below twice the grid: a less the
// grid is the smaller of the two exactly when it does not go below 0.
Wide below_grid(Wide a, Wide grid) {
    return lower(a, a - grid);
}

// Each lane takes the lane 1, 2 or 4 below it; the lowest lanes take 0.
Wide up_one(Wide a) {
    return __builtin_shufflevector(Wide{}, a, 0, 8, 9, 10, 11, 12, 13, 14);
}
Wide up_two(Wide a) {
    return __builtin_shufflevector(Wide{}, a, 0, 1, 8, 9, 10, 11, 12, 13);
}
Wide up_four(Wide a) {
    return __builtin_shufflevector(Wide{}, a, 0, 1, 2, 3, 8, 9, 10, 11);
}

// An offset value mod grid plus the lane `LANES` below it, mod grid: the
// lanes that have one add two offsets, which cancel, and take one again;
// the lowest lanes add nothing and keep theirs.
template <int LANES> Wide plus_below_grid(Wide a, Wide grid) {
    constexpr uint16_t O = LANE_OFFSET;
    if constexpr (LANES == 1) {
        return below_grid(a + up_one(a) + Wide{0, O, O, O, O, O, O, O}, grid);
    } else if constexpr (LANES == 2) {
        return below_grid(a + up_two(a) + Wide{0, 0, O, O, O, O, O, O}, grid);
    } else {
        return below_grid(a + up_four(a) + Wide{0, 0, 0, 0, O, O, O, O}, grid);
    }
}

// One axis of a run of steps taken eight at a time. While every point so
// far lay inside the grid, from + d stays below twice the grid at every
// step, and step_on_grid gives (from + d) mod grid: so the run's points are
// the sums of its steps so far mod the grid, eight lanes at a time, each
// step first taken mod the grid. What tells that a step leaves the grid is
// then its reach, from + d, which must stay below twice the grid: the first
// step that leaves it reaches that far from a point still exact, and the
// largest reach only grows from there.
class StepAxis {
  public:
    StepAxis(uint16_t grid, uint16_t from) : grid_(Wide{} + grid), at_(Wide{} + from) {}

    // The plain steps' points; returns the steps mod the grid, offset.
    Wide take(Wide steps) {
        const Wide reduced = below_grid(steps + WIDE_OFFSET, grid_);
        const Wide sums = plus_below_grid<4>(
            plus_below_grid<2>(plus_below_grid<1>(reduced, grid_), grid_), grid_);
        const Wide points = below_grid(sums + at_, grid_);
        // The point before each: the run's last one for the first lane.
        const Wide before = up_one(points) + ((at_ + WIDE_OFFSET) & Wide{0xFFFF});
        reach_ = higher(reach_, before + steps);
        low_ = lower(low_, points);
        high_ = higher(high_, points);
        sums_ += points;
        ++blocks_in_sums_;
        at_ = __builtin_shufflevector(points, points, 7, 7, 7, 7, 7, 7, 7, 7) - WIDE_OFFSET;
        return reduced;
    }

    // The plain turned step along the other axis for offset steps mod this
    // grid: (grid - d) mod grid.
    Wide turned_back(Wide reduced) const {
        return below_grid(grid_ - reduced, grid_) - WIDE_OFFSET;
    }

    // The plain sum of the points so far, emptying the lanes: taken before
    // 256 runs could overflow them, an even count of offsets adds nothing.
    uint32_t take_sum() {
        const Wide offsets = Wide{} + static_cast<uint16_t>(blocks_in_sums_ * LANE_OFFSET);
        const Wide plain_sums = sums_ - offsets;
        uint32_t sum = 0;
        for (int lane = 0; lane < 8; ++lane) {
            sum += plain_sums[lane];
        }
        sums_ = Wide{};
        blocks_in_sums_ = 0;
        return sum;
    }

    uint16_t at() const { return at_[0]; }
    uint16_t reach() const { return coordinate(across(reach_, higher<Wide>)); }
    uint16_t low() const { return coordinate(across(low_, lower<Wide>)); }
    uint16_t high() const { return coordinate(across(high_, higher<Wide>)); }

  private:
    // The lowest or highest of the eight lanes.
    template <typename Pick> static uint16_t across(Wide lanes, Pick pick) {
        lanes = pick(lanes, __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7, 0, 1, 2, 3));
        lanes = pick(lanes, __builtin_shufflevector(lanes, lanes, 2, 3, 0, 1, 2, 3, 0, 1));
        lanes = pick(lanes, __builtin_shufflevector(lanes, lanes, 1, 0, 1, 0, 1, 0, 1, 0));
        return lanes[0];
    }

    Wide grid_;
    Wide at_; // plain, in every lane
    Wide reach_ = WIDE_OFFSET;
    Wide low_ = Wide{} + 0x7fff;
    Wide high_ = WIDE_OFFSET;
    Wide sums_{};
    int32_t blocks_in_sums_ = 0;
};

// Runs of eight steps that a run of steps takes at once.
constexpr int32_t STEP_BLOCK = 8;
constexpr int32_t BLOCKS_PER_SUM = 256;

// Where a run of steps takes its pairs from and puts its turned steps, a
// block of eight at a time, x in the low byte of each lane: pairs one
// after the other, or the pairs of a run of equal commands, whose command
// bytes the turned stream keeps.
struct PlainPairs {
    const uint8_t* in;
    uint8_t* out;

    Wide load(int32_t block) const {
        Wide both;
        std::memcpy(&both, in + 2 * STEP_BLOCK * block, sizeof both);
        return both;
    }
    void store(int32_t block, Wide turned) const {
        std::memcpy(out + 2 * STEP_BLOCK * block, &turned, sizeof turned);
    }
};

// Runs of commands of `PAIRS` pairs each, OP_LINE (one) or OP_CURVE
// (three), a command byte ahead of each command's pairs: eight commands
// make `PAIRS` blocks of eight steps.
template <uint8_t COMMAND> struct CommandPairs {
    static_assert(COMMAND == OP_LINE || COMMAND == OP_CURVE);
    static constexpr int32_t PAIRS = COMMAND;
    static constexpr int32_t COMMAND_BYTES = 1 + 2 * PAIRS;
    const uint8_t* in;
    uint8_t* out;

    Wide load(int32_t block) const {
        Wide both;
        in_block_shape(block, [&](auto shape) {
            both = gather<shape>(in + COMMAND_BYTES * STEP_BLOCK * (block / PAIRS));
        });
        return both;
    }
    void store(int32_t block, Wide turned) const {
        in_block_shape(block, [&](auto shape) {
            scatter<shape>(out + COMMAND_BYTES * STEP_BLOCK * (block / PAIRS), turned);
        });
    }

  private:
    // Calls f with the block's place among the PAIRS blocks of its eight
    // commands as a constant, so that every place of a pair below is known
    // when the program is built.
    template <typename F> static void in_block_shape(int32_t block, F f) {
        using std::integral_constant;
        if constexpr (PAIRS == 1) {
            f(integral_constant<int32_t, 0>{});
        } else {
            switch (block % PAIRS) {
            case 0:
                f(integral_constant<int32_t, 0>{});
                break;
            case 1:
                f(integral_constant<int32_t, 1>{});
                break;
            default:
                f(integral_constant<int32_t, 2>{});
                break;
            }
        }
    }
    // Where pair p of a run of eight commands lies.
    static constexpr int32_t place(int32_t p) {
        return COMMAND_BYTES * (p / PAIRS) + 1 + 2 * (p % PAIRS);
    }
    template <int32_t BLOCK> static Wide gather(const uint8_t* commands) {
        Wide both;
        for (int32_t k = 0; k < STEP_BLOCK; ++k) {
            uint16_t pair;
            std::memcpy(&pair, commands + place(STEP_BLOCK * BLOCK + k), sizeof pair);
            both[k] = pair;
        }
        return both;
    }
    template <int32_t BLOCK> static void scatter(uint8_t* commands, Wide turned) {
        for (int32_t k = 0; k < STEP_BLOCK; ++k) {
            const int32_t p = STEP_BLOCK * BLOCK + k;
            const uint16_t pair = turned[k];
            if (p % PAIRS == 0) {
                commands[place(p) - 1] = COMMAND;
            }
            std::memcpy(commands + place(p), &pair, sizeof pair);
        }
    }
};

// The runs of eight commands equal to `command`, each with its pairs, that
// follow one another from `s` on within `room` bytes.
int32_t command_blocks_ahead(const uint8_t* s, int32_t room, uint8_t command) {
    const int32_t command_bytes = 1 + 2 * command;
    int32_t commands = 0;
    while (command_bytes * (commands + 1) <= room && s[command_bytes * commands] == command) {
        ++commands;
    }
    return commands / STEP_BLOCK;
}

// Pairs as `Pairs` gives them, whose bytes also raise the highest of each
// byte of a pair seen so far: x in the even bytes, y in the odd ones.
using ByteLanes = uint8_t __attribute__((vector_size(16)));
template <typename Pairs> struct PairsWithHighest {
    static constexpr int32_t PAIRS = Pairs::PAIRS;
    Pairs pairs;
    ByteLanes* top;

    Wide load(int32_t block) const {
        const Wide both = pairs.load(block);
        const auto bytes = reinterpret_cast<ByteLanes>(both);
        *top = *top > bytes ? *top : bytes;
        return both;
    }
    void store(int32_t block, Wide turned) const { pairs.store(block, turned); }
};

// What the walk learns of the points: their box, their count and their
// coordinate sums (only when the sums are asked for). Small and copied by
// value, so that it lives in registers: the stream's byte stores could
// otherwise touch it.
//
// Both coordinates of the running point step at once. While every point so
// far lay inside the grid, a step's sum stays below grid + 256, and
// step_on_grid takes the grid size off it exactly when that gives the
// smaller of the two in unsigned order: so the next point is the unsigned
// minimum of the sum and the sum less the grid, which does not wait on a
// comparison. The first point outside the grid is still exactly the one
// step_on_grid gives, and it fails the glyph: the largest coordinate in
// unsigned order only grows from there, whatever the later points are.
template <bool TAKE_SUMS> class PointWalk {
  public:
    PointWalk(const GlyphFormat& format, const TurnSteps& steps)
        : width_(static_cast<uint16_t>(format.grid_width)),
          height_(static_cast<uint16_t>(format.grid_height)),
          steps_(steps.table()), grid_{width_, height_, 0, 0} {}

    // The walk goes on from the point (x, y), given absolutely.
    void start(int16_t x, int16_t y) {
        at_ = Lanes{coordinate(static_cast<uint16_t>(x)), coordinate(static_cast<uint16_t>(y)),
                    LANE_OFFSET, LANE_OFFSET};
        include();
    }

    // The point after the last by the pair at `pair`, with its step after
    // the turn written to `out`, which depends on the pair alone.
    void step(const uint8_t* pair, uint8_t* out) { step(pair_lanes(pair), pair, out); }
    // The same, with the pair already in its lanes.
    void step(Lanes delta, const uint8_t* pair, uint8_t* out) {
        const Lanes sum = at_ + delta;
        at_ = lower(sum, at_ + (delta - grid_));
        out[0] = steps_[TurnSteps::Y_STEPS + pair[1]];
        out[1] = steps_[pair[0]];
        include();
    }

    // `count` steps by the pairs from `pairs` on, one after the other,
    // their turned steps to `out`: eight at a time while eight are left,
    // where the bytes of a word lie in memory lowest first.
    void steps(const uint8_t* pairs, int32_t count, uint8_t* out) {
        int32_t done = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (count >= STEP_BLOCK) {
                done = step_blocks(PlainPairs{pairs, out}, count / STEP_BLOCK);
            }
        }
        for (; done < count; ++done) {
            step(pairs + 2 * done, out + 2 * done);
        }
    }

    // `blocks` runs of eight commands (OP_LINE or OP_CURVE, as `Pairs` are)
    // from `pairs.in` on, each pair a step, turned to `pairs.out` command by
    // command; the walk must have started. Only where the bytes of a word
    // lie in memory lowest first.
    template <typename Pairs> void command_blocks(Pairs pairs, int32_t blocks) {
        step_blocks(pairs, Pairs::PAIRS * blocks);
    }

    bool inside_grid() const {
        return empty() || (coordinate(high_[0]) < width_ && coordinate(high_[1]) < height_ &&
                           reach_x_ < 2 * width_ && reach_y_ < 2 * height_);
    }
    QuarterTurn turn(const GlyphFormat& format) const {
        return QuarterTurn(format, extent().box(format));
    }

    // The record's point bytes before and after the turn, for a glyph
    // inside the grid, where every coordinate is one byte before and after:
    // each turned point adds x' + y' = (x_base + y) + (y_base - x).
    uint32_t input_point_sum() const { return sum_x() + sum_y(); }
    uint32_t output_point_sum(const QuarterTurn& turn) const {
        const auto bases = static_cast<uint32_t>(turn.turned_x(0) + turn.turned_y(0));
        return points_ * bases + sum_y() - sum_x();
    }

  private:
    // Blocks of eight steps from the point the walk is at; the steps taken.
    template <typename Pairs> int32_t step_blocks(Pairs pairs, int32_t blocks) {
        StepAxis x(width_, coordinate(at_[0]));
        StepAxis y(height_, coordinate(at_[1]));
        for (int32_t block = 0; block < blocks; ++block) {
            // A lane holds a pair: its x step low, its y step high.
            const Wide both = pairs.load(block);
            const Wide x_steps = x.take(both & 0xFF);
            const Wide y_steps = y.take(both >> 8);
            const Wide turned =
                (y_steps - WIDE_OFFSET) | static_cast<Wide>(x.turned_back(x_steps) << 8);
            pairs.store(block, turned);
            if constexpr (TAKE_SUMS) {
                if ((block + 1) % BLOCKS_PER_SUM == 0 || block + 1 == blocks) {
                    sums_ += LaneSums{x.take_sum(), y.take_sum(), 0, 0};
                }
            }
        }
        const int32_t steps = STEP_BLOCK * blocks;
        at_ = Lanes{coordinate(x.at()), coordinate(y.at()), LANE_OFFSET, LANE_OFFSET};
        low_ = lower(low_, Lanes{coordinate(x.low()), coordinate(y.low()), 0x7fff, 0x7fff});
        high_ = higher(high_,
                       Lanes{coordinate(x.high()), coordinate(y.high()), LANE_OFFSET, LANE_OFFSET});
        reach_x_ = reach_x_ > x.reach() ? reach_x_ : x.reach();
        reach_y_ = reach_y_ > y.reach() ? reach_y_ : y.reach();
        if constexpr (TAKE_SUMS) {
            // The sums count each point's offset, as include() does.
            sums_ += LaneSums{static_cast<uint32_t>(steps) * LANE_OFFSET,
                              static_cast<uint32_t>(steps) * LANE_OFFSET, 0, 0};
            points_ += static_cast<uint32_t>(steps);
        }
        return steps;
    }

    void include() {
        low_ = lower(low_, at_);
        high_ = higher(high_, at_);
        if constexpr (TAKE_SUMS) {
            sums_ += __builtin_convertvector(at_, LaneSums);
            ++points_;
        }
    }

    bool empty() const { return coordinate(low_[0]) > coordinate(high_[0]); }

    // The extent of points inside the grid, where every coordinate fits
    // the signed 16 bits of the extent.
    PointExtent extent() const {
        PointExtent extent;
        if (!empty()) {
            extent.min_x = static_cast<int16_t>(coordinate(low_[0]));
            extent.max_x = static_cast<int16_t>(coordinate(high_[0]));
            extent.min_y = static_cast<int16_t>(coordinate(low_[1]));
            extent.max_y = static_cast<int16_t>(coordinate(high_[1]));
        }
        return extent;
    }

    // Each lane's sum counts LANE_OFFSET once per point.
    uint32_t sum_x() const { return sums_[0] - points_ * LANE_OFFSET; }
    uint32_t sum_y() const { return sums_[1] - points_ * LANE_OFFSET; }

    uint16_t width_;
    uint16_t height_;
    const uint8_t* steps_;
    Lanes grid_;
    Lanes at_{LANE_OFFSET, LANE_OFFSET, LANE_OFFSET, LANE_OFFSET};
    // Empty: the lowest at the largest coordinate, the highest at 0.
    Lanes low_{0x7fff, 0x7fff, 0x7fff, 0x7fff};
    Lanes high_{LANE_OFFSET, LANE_OFFSET, LANE_OFFSET, LANE_OFFSET};
    LaneSums sums_{};
    uint32_t points_ = 0;
    // The largest reach of the steps taken eight at a time.
    uint16_t reach_x_ = 0;
    uint16_t reach_y_ = 0;
};

// From `s` on, within `room` bytes, the runs of eight equal lines or curves
// that follow one another, walked as steps with their turned commands to
// `out`; the walk must have started. `source(pairs)` gives the pairs as the
// walk takes them: the pairs themselves, or pairs that raise something on
// the way. Returns the commands taken: none unless eight equal ones come,
// and none where the bytes of a word do not lie in memory lowest first.
// Inlined, so that the walk stays in its caller's registers.
template <bool TAKE_SUMS, typename Source>
[[gnu::always_inline]] inline int32_t walk_command_runs(PointWalk<TAKE_SUMS>& walk,
                                                        const uint8_t* s, int32_t room,
                                                        uint8_t* out, Source source) {
    if constexpr (std::endian::native != std::endian::little) {
        return 0;
    }
    const uint8_t command = s[0];
    if (command != OP_LINE && command != OP_CURVE) {
        return 0;
    }
    const int32_t blocks = command_blocks_ahead(s, room, command);
    if (blocks == 0) {
        return 0;
    }
    if (command == OP_LINE) {
        walk.command_blocks(source(CommandPairs<OP_LINE>{s, out}), blocks);
    } else {
        walk.command_blocks(source(CommandPairs<OP_CURVE>{s, out}), blocks);
    }
    return STEP_BLOCK * blocks;
}

// Where the stream gives a point absolutely: its turned value waits for the
// glyph's box. Every absolute point takes at least three symbols of its
// own, and a glyph has at most UINT16_MAX symbols.
class AbsolutePoints {
  public:
    void add(int32_t place) { places_[count_++] = static_cast<uint16_t>(place); }
    // No point yet: the first point of a glyph is always absolute.
    bool empty() const { return count_ == 0; }

    // For a glyph inside the grid each absolute point is step_on_grid(0,
    // symbol) on both axes, the symbol itself for the points given as they
    // are.
    void fill(const GlyphFormat& format, const QuarterTurn& turn, const uint8_t* symbols,
              uint8_t* stream) const {
        for (int32_t i = 0; i < count_; ++i) {
            const uint16_t place = places_[i];
            const int16_t x = step_on_grid(0, symbols[place], format.grid_width);
            const int16_t y = step_on_grid(0, symbols[place + 1], format.grid_height);
            stream[place] = static_cast<uint8_t>(turn.turned_x(y));
            stream[place + 1] = static_cast<uint8_t>(turn.turned_y(x));
        }
    }

  private:
    int32_t count_ = 0;
    std::array<uint16_t, UINT16_MAX / 3 + 1> places_;
};

// The end of a glyph whose points must lie inside the grid; the sum of the
// record's other bytes comes from the caller.
template <bool TAKE_SUMS>
TurnedStream finished(const GlyphFormat& format, PointWalk<TAKE_SUMS> walk,
                      const AbsolutePoints& absolute, const uint8_t* symbols, uint8_t* stream,
                      int32_t stream_len, uint32_t other_bytes_sum) {
    if (!walk.inside_grid()) {
        return {};
    }
    const QuarterTurn turn = walk.turn(format);
    absolute.fill(format, turn, symbols, stream);
    return {stream_len, other_bytes_sum + walk.input_point_sum(),
            other_bytes_sum + walk.output_point_sum(turn)};
}

// Contours of a point count, a first point and steps, until a count of 0.
// Record and stream have the same length, so `limit` bounds both.
template <bool TAKE_SUMS>
TurnedStream turn_linear(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s,
                         int32_t limit, uint8_t* out) {
    PointWalk<TAKE_SUMS> walk(format, steps);
    AbsolutePoints absolute;
    uint32_t count_sum = 0;
    int32_t at = 0;
    for (;;) {
        if (limit - at < 2) {
            return {};
        }
        const int32_t point_count = s[at] | (s[at + 1] << 8);
        if (limit - at < 2 * point_count + 2) {
            return {};
        }
        out[at] = s[at];
        out[at + 1] = s[at + 1];
        count_sum += static_cast<uint32_t>(s[at] + s[at + 1]);
        at += 2;
        if (point_count == 0) {
            return finished(format, walk, absolute, s, out, at, count_sum);
        }
        absolute.add(at);
        walk.start(s[at], s[at + 1]);
        at += LINEAR_POINT_BYTES;
        walk.steps(s + at, point_count - 1, out + at);
        at += 2 * (point_count - 1);
    }
}

// The pairs after a command that carries points, or -1 for a command the
// record types do not know.
int pairs_of(uint8_t command) {
    if (command == OP_MOVE) {
        return 1;
    }
    return command == OP_LINE || command == OP_CURVE ? command : -1;
}

// The longest command of the Bezier types with a fixed length: OP_CURVE
// and its three pairs.
constexpr int32_t LONGEST_COMMAND = 7;

// Commands with one symbol per coordinate. The stream's first point and
// every move are absolute; lines ahead of the first move start from the
// origin, in the input's grid and in the output's. The record takes a byte
// per command and four per point where the stream takes one and two, so
// its length is twice the stream's less the commands: it is measured once
// the glyph is read, since a record too long anywhere is too long at its
// end, and not at all when even twice the symbols fit (COUNT_COMMANDS
// false). The walk's state lives in locals, which the stream's byte stores
// cannot touch; the command step is inlined into both of its loops.
template <bool TAKE_SUMS, bool COUNT_COMMANDS>
TurnedStream turn_bezier(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s,
                         int32_t symbol_count, int32_t capacity, uint8_t* out) {
    enum class Next { COMMAND, END, FAIL };
    PointWalk<TAKE_SUMS> walk(format, steps);
    AbsolutePoints absolute;
    const int16_t width = format.grid_width;
    const int16_t height = format.grid_height;
    int32_t at = 0;
    int32_t commands = 0;
    uint32_t command_sum = 0;
    const auto command = [&](auto count_symbols) __attribute__((always_inline)) {
        const uint8_t command = s[at];
        out[at++] = command;
        if constexpr (COUNT_COMMANDS) {
            ++commands;
        }
        if constexpr (TAKE_SUMS) {
            command_sum += command;
        }
        if (command == OP_LINE || command == OP_CURVE) {
            if (count_symbols && symbol_count - at < 2 * command) {
                return Next::FAIL;
            }
            if (absolute.empty()) {
                // The glyph's first point, from the origin.
                absolute.add(at);
                walk.start(step_on_grid(0, s[at], width), step_on_grid(0, s[at + 1], height));
                at += 2;
                for (int pair = 1; pair < command; ++pair, at += 2) {
                    walk.step(s + at, out + at);
                }
                return Next::COMMAND;
            }
            // Past the first point every pair is a step; no loop to leave.
            walk.step(s + at, out + at);
            if (command == OP_LINE) {
                at += 2;
                return Next::COMMAND;
            }
            walk.step(s + at + 2, out + at + 2);
            walk.step(s + at + 4, out + at + 4);
            at += 6;
            return Next::COMMAND;
        }
        if (command == OP_MOVE) {
            if (count_symbols && symbol_count - at < 2) {
                return Next::FAIL;
            }
            absolute.add(at);
            walk.start(s[at], s[at + 1]);
            at += 2;
            return Next::COMMAND;
        }
        if (command == OP_MARK) {
            return Next::COMMAND;
        }
        return command == OP_END ? Next::END : Next::FAIL;
    };
    // While the longest command fits, no command needs to count what is
    // left; near the end each command checks for its symbols. Lines and
    // curves once the walk has started go eight at a time while eight
    // equal ones follow.
    Next next = Next::COMMAND;
    while (next == Next::COMMAND && symbol_count - at >= LONGEST_COMMAND) {
        if (!absolute.empty()) {
            const uint8_t command = s[at];
            const int32_t run = walk_command_runs(walk, s + at, symbol_count - at, out + at,
                                                  [](auto pairs) { return pairs; });
            if (run > 0) {
                at += (1 + 2 * command) * run;
                if constexpr (COUNT_COMMANDS) {
                    commands += run;
                }
                if constexpr (TAKE_SUMS) {
                    command_sum += static_cast<uint32_t>(run * command);
                }
                continue;
            }
        }
        next = command(std::false_type{});
    }
    while (next == Next::COMMAND) {
        next = symbol_count - at < 1 ? Next::FAIL : command(std::true_type{});
    }
    const int32_t record_len = COUNT_COMMANDS ? 2 * at - commands : 0;
    if (next == Next::FAIL || record_len > capacity) {
        return {};
    }
    return finished(format, walk, absolute, s, out, at, command_sum);
}

// The pairs from `pairs` on ahead of the first 0, 0 among the `room`
// bytes there, or -1 when no whole 0, 0 pair comes. Four pairs are looked
// at at once while four fit: in a word of four pairs, lowest first, a
// lane's top bit after the subtraction marks the lowest lane that is 0
// exactly (a borrow reaches only the lanes above it).
int32_t pairs_before_close(const uint8_t* pairs, int32_t room) {
    constexpr uint64_t LOW_BITS = 0x0001000100010001;
    constexpr uint64_t TOP_BITS = 0x8000800080008000;
    int32_t pair = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; 2 * pair + 8 <= room; pair += 4) {
            uint64_t four;
            std::memcpy(&four, pairs + 2 * pair, sizeof four);
            const uint64_t zero_lanes = (four - LOW_BITS) & ~four & TOP_BITS;
            if (zero_lanes != 0) {
                return pair + std::countr_zero(zero_lanes) / 16;
            }
        }
    }
    for (; 2 * pair + 2 <= room; ++pair) {
        if ((pairs[2 * pair] | pairs[2 * pair + 1]) == 0) {
            return pair;
        }
    }
    return -1;
}

// The highest x and y of the pairs of `top`, with those of `highest`.
Lanes highest_of_top(Lanes highest, ByteLanes top) {
    uint8_t top_pairs[sizeof top];
    std::memcpy(top_pairs, &top, sizeof top);
    for (int32_t pair = 0; pair < STEP_BLOCK; ++pair) {
        highest = higher(highest, pair_lanes(top_pairs + 2 * pair));
    }
    return highest;
}

// `highest` raised to the largest x and the largest y of `count` pairs:
// sixteen bytes at a time while they fit, x in the even ones.
Lanes highest_of_pairs(Lanes highest, const uint8_t* pairs, int32_t count) {
    int32_t done = 0;
    if (count >= STEP_BLOCK) {
        ByteLanes top{};
        for (; done + STEP_BLOCK <= count; done += STEP_BLOCK) {
            ByteLanes bytes;
            std::memcpy(&bytes, pairs + 2 * done, sizeof bytes);
            top = top > bytes ? top : bytes;
        }
        highest = highest_of_top(highest, top);
    }
    for (; done < count; ++done) {
        highest = higher(highest, pair_lanes(pairs + 2 * done));
    }
    return highest;
}

// Plain commands in which every point is a pair: each move starts from the
// origin again, in the input's grid and the output's, so its pair is
// absolute, as is the glyph's first. Every pair that is a point must lie
// inside the grid; a polyline's closing 0, 0 stays as it is. A glyph that
// opens with a polyline whose first point turns onto the origin is
// refused: that point's turned pair would be the 0, 0 that closes it.
// Any other polyline pair is a step between two points that differ, and
// so is its turned pair.
TurnedStream turn_scrambled(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s,
                            int32_t limit, int32_t glyph_index, bool take_sums, uint8_t* out) {
    // The held bytes' sums are taken apart from the points.
    PointWalk<false> walk(format, steps);
    AbsolutePoints absolute;
    // Of every pair that is a point, the largest x and the largest y.
    Lanes highest_pair{};
    bool from_origin = true;
    // Where the first pair of a polyline that opens the glyph lies, if one does.
    int32_t opening_polyline = -1;
    int32_t at = 0;
    // The pair at `at`, a point: a step from the one before, or the point
    // itself, inside the grid, when it starts from the origin.
    const auto take_step = [&]() __attribute__((always_inline)) {
        const Lanes pair = pair_lanes(s + at);
        highest_pair = higher(highest_pair, pair);
        walk.step(pair, s + at, out + at);
        at += 2;
    };
    const auto take_point = [&]() __attribute__((always_inline)) {
        if (!from_origin) {
            take_step();
            return;
        }
        highest_pair = higher(highest_pair, pair_lanes(s + at));
        absolute.add(at);
        walk.start(s[at], s[at + 1]);
        from_origin = false;
        at += 2;
    };
    // Lines and curves after the first point go eight at a time while eight
    // equal ones follow.
    const auto take_command_runs = [&]() __attribute__((always_inline)) {
        if (from_origin) {
            return false;
        }
        ByteLanes top{};
        const uint8_t command = s[at];
        const int32_t run =
            walk_command_runs(walk, s + at, limit - at, out + at, [&top](auto pairs) {
                return PairsWithHighest<decltype(pairs)>{pairs, &top};
            });
        if (run == 0) {
            return false;
        }
        highest_pair = highest_of_top(highest_pair, top);
        at += (1 + 2 * command) * run;
        return true;
    };
    for (;;) {
        if (limit - at < 1) {
            return {};
        }
        if (take_command_runs()) {
            continue;
        }
        const uint8_t command = s[at];
        out[at++] = command;
        if (command == OP_END) {
            break;
        }
        if (command == OP_MARK) {
            continue;
        }
        if (command == OP_POLY) {
            // Pairs up to the closing 0, 0, which must come whole.
            const int32_t pairs = pairs_before_close(s + at, limit - at);
            if (pairs < 0) {
                return {};
            }
            const int32_t close = at + 2 * pairs;
            if (pairs > 0 && from_origin) {
                opening_polyline = at;
                take_point();
            }
            // Past the first, every pair of a polyline is a step.
            const int32_t steps = (close - at) / 2;
            highest_pair = highest_of_pairs(highest_pair, s + at, steps);
            walk.steps(s + at, steps, out + at);
            out[close] = 0;
            out[close + 1] = 0;
            at = close + 2;
            continue;
        }
        // A glyph that ends inside a command fails there.
        const int pairs = pairs_of(command);
        if (pairs < 0 || limit - at < 2 * pairs) {
            return {};
        }
        // Every such command has a pair, and a curve's later two are steps.
        from_origin |= command == OP_MOVE;
        take_point();
        if (command == OP_CURVE) {
            take_step();
            take_step();
        }
    }
    if (highest_pair[0] >= format.grid_width || highest_pair[1] >= format.grid_height) {
        return {};
    }
    absolute.fill(format, walk.turn(format), s, out);
    if (opening_polyline >= 0 && (out[opening_polyline] | out[opening_polyline + 1]) == 0) {
        return {};
    }
    TurnedStream turned{at, 0, 0};
    if (take_sums) {
        ScrambleState state;
        scramble_start(state, glyph_index);
        const HeldSums sums = held_byte_sums(state, s, out, at);
        turned.input_sum = sums.first;
        turned.output_sum = sums.second;
    }
    return turned;
}

// A record of twice the stream's length fits whenever twice the symbols
// do; only longer glyphs count their commands.
TurnedStream turn_bezier_counting_if_needed(const GlyphFormat& format, const TurnSteps& steps,
                                            const uint8_t* symbols, int32_t symbol_count,
                                            int32_t capacity, bool take_sums, uint8_t* stream) {
    if (2 * symbol_count <= capacity) {
        return take_sums ? turn_bezier<true, false>(format, steps, symbols, symbol_count, capacity,
                                                    stream)
                         : turn_bezier<false, false>(format, steps, symbols, symbol_count, capacity,
                                                     stream);
    }
    return take_sums
               ? turn_bezier<true, true>(format, steps, symbols, symbol_count, capacity, stream)
               : turn_bezier<false, true>(format, steps, symbols, symbol_count, capacity, stream);
}

} // namespace

TurnSteps::TurnSteps(const GlyphFormat& format) {
    const int width = format.grid_width;
    const int height = format.grid_height;
    for (int step = 0; step < 256; ++step) {
        steps_[Y_STEPS + static_cast<size_t>(step)] = static_cast<uint8_t>(step % height);
        steps_[static_cast<size_t>(step)] = static_cast<uint8_t>((width - step % width) % width);
    }
}

TurnedStream turn_symbols(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* symbols,
                          int32_t symbol_count, uint16_t capacity, int32_t glyph_index,
                          bool take_sums, uint8_t* stream) {
    // Linear and scrambled records take a byte per symbol.
    const int32_t limit = symbol_count < capacity ? symbol_count : capacity;
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return take_sums ? turn_linear<true>(format, steps, symbols, limit, stream)
                         : turn_linear<false>(format, steps, symbols, limit, stream);
    case FontType::FONT_BEZIER:
        return turn_bezier_counting_if_needed(format, steps, symbols, symbol_count, capacity,
                                              take_sums, stream);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return turn_scrambled(format, steps, symbols, limit, glyph_index, take_sums, stream);
    }
    return {};
}

} // namespace quilmar
