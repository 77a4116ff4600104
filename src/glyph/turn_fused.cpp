// The fused turn, beside its stepwise reference (turn_stepwise.cpp, with
// the record builder and the encoder). Every type is walked as a visitor
// of the glyph grammar, over symbols counted in hand, and takes the
// grammar's hooks for parts in one run: a linear contour's pairs, a
// command's fixed pairs, a poly's pairs ahead of its close (found four
// pairs at a time by the source), and runs of equal drawing commands,
// stepped eight lanes at a time once the walk has started. While the
// longest fixed command fits, the parser reads without testing what is
// left; a Bezier record's room is measured once at the end.
#include "glyph/turn_fused.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"
#include "glyph/turn_geometry.hpp"
#include "grammar/command_forms.hpp"
#include "grammar/glyph_grammar.hpp"
#include "grammar/symbol_sources.hpp"
#include "processor/processor_features.hpp"

namespace quilmar {
namespace {

// Four lanes of 16 bits, of which the walk uses two: x in lane 0, y in
// lane 1. The compilers map them onto the processor's vector registers.
using Lanes = uint16_t __attribute__((vector_size(8)));
using LaneWords = uint32_t __attribute__((vector_size(8)));
using LaneSums = uint32_t __attribute__((vector_size(16)));
// Eight lanes of 16 bits, for a run of eight steps at once.
using Wide = uint16_t __attribute__((vector_size(16)));
// Two halves of eight such lanes, for a run of eight steps along both axes
// at once: x in the low half, y in the high one. The AVX2 build's shifts
// and shuffles of lanes work within each half, so one operation serves
// both axes.
using WidePair = uint16_t __attribute__((vector_size(32)));
// Every function that takes or gives such a pair is always inlined, and
// only into the AVX2 build, so no call ever passes one in a way that
// differs between builds: the compilers' note of that is off. (They give
// it where the file's templates are built, at its end, so it is off for
// the whole file.)
#pragma GCC diagnostic ignored "-Wpsabi"

// The lanes hold values offset by 0x8000 (the offset adds to a value and
// takes nothing from a sum with a plain one), so that their signed order
// is the values' unsigned order.
constexpr uint16_t LANE_OFFSET = 0x8000;

template <typename V> struct SignedLanesOf;
template <> struct SignedLanesOf<Lanes> { using Type = int16_t __attribute__((vector_size(8))); };
template <> struct SignedLanesOf<Wide> { using Type = int16_t __attribute__((vector_size(16))); };
template <> struct SignedLanesOf<WidePair> {
    using Type = int16_t __attribute__((vector_size(32)));
};

// The lower and the higher of each pair of offset lanes.
template <typename V> [[gnu::always_inline]] inline V lower(V a, V b) {
    const auto sa = reinterpret_cast<typename SignedLanesOf<V>::Type>(a);
    const auto sb = reinterpret_cast<typename SignedLanesOf<V>::Type>(b);
    return reinterpret_cast<V>(sa < sb ? sa : sb);
}
template <typename V> [[gnu::always_inline]] inline V higher(V a, V b) {
    const auto sa = reinterpret_cast<typename SignedLanesOf<V>::Type>(a);
    const auto sb = reinterpret_cast<typename SignedLanesOf<V>::Type>(b);
    return reinterpret_cast<V>(sa > sb ? sa : sb);
}

// The two bytes of a pair in lanes 0 and 1.
Lanes pair_lanes(const uint8_t* pair) {
    if constexpr (std::endian::native == std::endian::little) {
        // Both bytes in one load, each widened by a byte of 0 above it.
        using PairBytes = uint8_t __attribute__((vector_size(8)));
        uint16_t both = 0;
        std::memcpy(&both, pair, sizeof both);
        const auto bytes = reinterpret_cast<PairBytes>(uint64_t{both});
        return reinterpret_cast<Lanes>(
            __builtin_shufflevector(bytes, PairBytes{}, 0, 8, 1, 9, 2, 10, 3, 11));
    } else {
        const uint32_t both = pair[0] | static_cast<uint32_t>(pair[1]) << 16;
        return reinterpret_cast<Lanes>(LaneWords{both, 0});
    }
}

// A coordinate to its offset lane, or an offset lane back to its value.
uint16_t coordinate(uint16_t lane) {
    return static_cast<uint16_t>(lane ^ LANE_OFFSET);
}

// Runs of eight steps that a run of steps takes at once.
constexpr int32_t STEP_BLOCK = 8;

// The eight lanes of a step block, low or high half of a pair of axes.
template <int32_t HALF> [[gnu::always_inline]] inline Wide half_of(WidePair a) {
    return __builtin_shufflevector(a, a, 8 * HALF + 0, 8 * HALF + 1, 8 * HALF + 2, 8 * HALF + 3,
                                   8 * HALF + 4, 8 * HALF + 5, 8 * HALF + 6, 8 * HALF + 7);
}

// Each lane of a half of eight takes the lane `BY` below it, and the
// lowest `BY` lanes of the half take those of `fill`. Eight lanes shift in
// zeros and add the fill's lanes; two halves move within each half and
// blend the fill in, which their processors do in fewer steps.
template <int32_t BY> constexpr bool filled(size_t lane) {
    return lane % STEP_BLOCK < BY;
}
template <int32_t BY, typename V, size_t... LANE>
[[gnu::always_inline]] inline V moved_up(V a, V fill, std::index_sequence<LANE...>) {
    constexpr auto LANES = sizeof...(LANE);
    if constexpr (LANES == STEP_BLOCK) {
        const V fill_lanes{static_cast<uint16_t>(filled<BY>(LANE) ? 0xFFFF : 0)...};
        return __builtin_shufflevector(V{}, a, (filled<BY>(LANE) ? 0 : LANES + LANE - BY)...) +
               (fill & fill_lanes);
    } else {
        const V moved = __builtin_shufflevector(a, a, (filled<BY>(LANE) ? LANE : LANE - BY)...);
        return __builtin_shufflevector(moved, fill, (filled<BY>(LANE) ? LANES + LANE : LANE)...);
    }
}
template <int32_t BY, typename V> [[gnu::always_inline]] inline V up(V a, V fill = V{}) {
    return moved_up<BY>(a, fill, std::make_index_sequence<sizeof(V) / sizeof(uint16_t)>{});
}
// Every lane of a half of eight takes the half's last one.
template <typename V, size_t... LANE>
[[gnu::always_inline]] inline V last_to_all(V a, std::index_sequence<LANE...>) {
    return __builtin_shufflevector(a, a, (LANE / STEP_BLOCK * STEP_BLOCK + STEP_BLOCK - 1)...);
}
template <typename V> [[gnu::always_inline]] inline V last_to_all(V a) {
    return last_to_all(a, std::make_index_sequence<sizeof(V) / sizeof(uint16_t)>{});
}

// a mod grid, offset, for an offset a below twice the grid: a less the
// grid is the smaller of the two exactly when it does not go below 0.
template <typename V> [[gnu::always_inline]] inline V below_grid(V a, V grid) {
    return lower(a, a - grid);
}

// An offset value mod grid plus the lane `BY` below it in its half, mod
// grid: the lanes that have one add two offsets, which cancel, and take
// one again; the lowest lanes add nothing and keep theirs.
template <int32_t BY, typename V> [[gnu::always_inline]] inline V plus_below_grid(V a, V grid) {
    return below_grid(a + up<BY>(a) + up<BY>(V{} + LANE_OFFSET), grid);
}

// The runs of steps taken eight at a time along one axis, or along both
// (a WidePair, one axis a half), over a whole glyph. While every point so
// far lay inside the grid, from + d stays below twice the grid at every
// step, and step_on_grid gives (from + d) mod grid: so a run's points are
// the sums of its steps so far mod the grid, eight lanes at a time, each
// step first taken mod the grid. What tells that a step leaves the grid is
// then its reach, from + d, which must stay below twice the grid: the
// first step that leaves it reaches that far from a point still exact, and
// the largest reach only grows from there. The lowest and highest points
// and the reach stay in their eight lanes from run to run, and are taken
// across the lanes once, at the glyph's end.
template <typename V> class StepAxis {
  public:
    // The grid of each half.
    [[gnu::always_inline]] explicit StepAxis(V grid) : grid_(grid) {}

    // A run goes on from the plain point `from` (each half's own).
    [[gnu::always_inline]] void go_from(V from) { at_ = from; }

    // The plain steps' points; returns the steps mod the grid, offset.
    [[gnu::always_inline]] V take(V steps) {
        const V offset = V{} + LANE_OFFSET;
        const V reduced = below_grid(steps + offset, grid_);
        const V sums = plus_below_grid<4>(
            plus_below_grid<2>(plus_below_grid<1>(reduced, grid_), grid_), grid_);
        const V points = below_grid(sums + at_, grid_);
        // The point before each: the run's last one for the first lane.
        const V before = up<1>(points, at_ + offset);
        reach_ = higher(reach_, before + steps);
        low_ = lower(low_, points);
        high_ = higher(high_, points);
        sums_ += points;
        ++blocks_in_sums_;
        at_ = last_to_all(points) - offset;
        return reduced;
    }

    // The plain turned step along the other axis for offset steps mod this
    // grid: (grid - d) mod grid.
    [[gnu::always_inline]] V turned_back(V reduced) const {
        return below_grid(grid_ - reduced, grid_) - LANE_OFFSET;
    }

    // Before 256 blocks could overflow the lanes' sums, they go into the
    // plain sums.
    [[gnu::always_inline]] bool sums_full() const { return blocks_in_sums_ == BLOCKS_PER_SUM; }
    [[gnu::always_inline]] void empty_sums() {
        const V lanes = sum_lanes();
        for (size_t lane = 0; lane < sizeof(V) / sizeof(uint16_t); ++lane) {
            emptied_sums_[lane / STEP_BLOCK] += lanes[lane];
        }
        sums_ = V{};
        blocks_in_sums_ = 0;
    }

    // The plain point a half is at.
    [[gnu::always_inline]] uint16_t at(int32_t half) const { return at_[STEP_BLOCK * half]; }
    // Offset, as the lanes hold them: the lowest and highest points, and
    // the largest reaches.
    [[gnu::always_inline]] V low() const { return low_; }
    [[gnu::always_inline]] V high() const { return high_; }
    [[gnu::always_inline]] V reach() const { return reach_; }
    // The plain sum of the points so far: what the lanes hold besides
    // emptied_sum().
    [[gnu::always_inline]] V sum_lanes() const {
        // Less the offset each point counts: an even count adds nothing.
        return sums_ - static_cast<uint16_t>(blocks_in_sums_ * LANE_OFFSET);
    }
    uint32_t emptied_sum(int32_t half) const { return emptied_sums_[half]; }

    static constexpr int32_t BLOCKS_PER_SUM = 256;

  private:
    V grid_;
    V at_{}; // plain, in every lane
    V reach_ = V{} + LANE_OFFSET;
    V low_ = V{} + 0x7fff;
    V high_ = V{} + LANE_OFFSET;
    V sums_{};
    int32_t blocks_in_sums_ = 0;
    std::array<uint32_t, sizeof(V) / sizeof(Wide)> emptied_sums_{};
};

// A point or a bound of each axis, taken out of its lanes.
struct LanePair {
    uint16_t x;
    uint16_t y;
};

// The lowest or highest of x's eight lanes and of y's, in lanes 0 and 1,
// each pick between two whole halves of a register, so that no lane moves
// alone; they stay in lanes, where the walk's own lowest and highest join
// them in one step.
template <typename Pick> Lanes across_both(Wide x, Wide y, Pick pick) {
    Wide both = pick(__builtin_shufflevector(x, y, 0, 1, 2, 3, 8, 9, 10, 11),
                     __builtin_shufflevector(x, y, 4, 5, 6, 7, 12, 13, 14, 15));
    both = pick(both, __builtin_shufflevector(both, both, 2, 3, 0, 1, 6, 7, 4, 5));
    both = pick(both, __builtin_shufflevector(both, both, 1, 0, 3, 2, 5, 4, 7, 6));
    return __builtin_shufflevector(both, both, 0, 4, 0, 4);
}

// The sum of x's eight lanes in lane 0, and of y's in lane 1.
LaneSums sum_across_both(Wide x, Wide y) {
    const Wide zero{};
    const auto x_low =
        reinterpret_cast<LaneSums>(__builtin_shufflevector(x, zero, 0, 8, 1, 9, 2, 10, 3, 11));
    const auto x_high =
        reinterpret_cast<LaneSums>(__builtin_shufflevector(x, zero, 4, 12, 5, 13, 6, 14, 7, 15));
    const auto y_low =
        reinterpret_cast<LaneSums>(__builtin_shufflevector(y, zero, 0, 8, 1, 9, 2, 10, 3, 11));
    const auto y_high =
        reinterpret_cast<LaneSums>(__builtin_shufflevector(y, zero, 4, 12, 5, 13, 6, 14, 7, 15));
    const LaneSums xs = x_low + x_high;
    const LaneSums ys = y_low + y_high;
    const LaneSums halves =
        __builtin_shufflevector(xs, ys, 0, 1, 4, 5) + __builtin_shufflevector(xs, ys, 2, 3, 6, 7);
    return __builtin_shufflevector(halves, halves, 0, 2, 1, 3) +
           __builtin_shufflevector(halves, halves, 1, 3, 0, 2);
}

// Both axes of the step blocks, each in eight lanes of its own: a lane
// holds a pair, its x step low and its y step high, and takes back the
// turned pair, its x step low.
class SeparateAxes {
  public:
    SeparateAxes(uint16_t width, uint16_t height) : x_(Wide{} + width), y_(Wide{} + height) {}

    [[gnu::always_inline]] void go_from(uint16_t x, uint16_t y) {
        x_.go_from(Wide{} + x);
        y_.go_from(Wide{} + y);
    }
    [[gnu::always_inline]] Wide take(Wide pairs) {
        const Wide x_steps = x_.take(pairs & 0xFF);
        const Wide y_steps = y_.take(pairs >> 8);
        return (y_steps - LANE_OFFSET) | static_cast<Wide>(x_.turned_back(x_steps) << 8);
    }
    [[gnu::always_inline]] bool sums_full() const { return x_.sums_full(); }
    void empty_sums() {
        x_.empty_sums();
        y_.empty_sums();
    }

    LanePair at() const { return {x_.at(0), y_.at(0)}; }
    Lanes low() const { return across_both(x_.low(), y_.low(), lower<Wide>); }
    Lanes high() const { return across_both(x_.high(), y_.high(), higher<Wide>); }
    Lanes reach() const { return across_both(x_.reach(), y_.reach(), higher<Wide>); }
    // The plain sums of the points, x in lane 0 and y in lane 1.
    LaneSums sums() const {
        return sum_across_both(x_.sum_lanes(), y_.sum_lanes()) +
               LaneSums{x_.emptied_sum(0), y_.emptied_sum(0), 0, 0};
    }

  private:
    StepAxis<Wide> x_;
    StepAxis<Wide> y_;
};

// Both axes of the step blocks in one pair of halves, as SeparateAxes
// takes and gives them: for the AVX2 build, where each operation on the
// pair runs once for both axes.
class JoinedAxes {
  public:
    [[gnu::always_inline]] JoinedAxes(uint16_t width, uint16_t height)
        : both_(halves(width, height)) {}

    [[gnu::always_inline]] void go_from(uint16_t x, uint16_t y) { both_.go_from(halves(x, y)); }
    [[gnu::always_inline]] Wide take(Wide pairs) {
        // The pairs in both halves; their low bytes, the x steps, moved up
        // a byte in the low half by a product that drops what lies above,
        // then every lane's high byte moved down: x steps in the low half,
        // y steps in the high one, each widened by a byte of 0.
        const WidePair twice =
            __builtin_shufflevector(pairs, pairs, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
        const WidePair steps = (twice * halves(0x100, 1)) >> 8;
        const WidePair reduced = both_.take(steps);
        const WidePair turned_back = both_.turned_back(reduced);
        return (half_of<1>(reduced) - LANE_OFFSET) |
               static_cast<Wide>(half_of<0>(turned_back) << 8);
    }
    [[gnu::always_inline]] bool sums_full() const { return both_.sums_full(); }
    [[gnu::always_inline]] void empty_sums() { both_.empty_sums(); }

    [[gnu::always_inline]] LanePair at() const { return {both_.at(0), both_.at(1)}; }
    [[gnu::always_inline]] Lanes low() const { return across(both_.low(), lower<Wide>); }
    [[gnu::always_inline]] Lanes high() const { return across(both_.high(), higher<Wide>); }
    [[gnu::always_inline]] Lanes reach() const { return across(both_.reach(), higher<Wide>); }
    [[gnu::always_inline]] LaneSums sums() const {
        const WidePair lanes = both_.sum_lanes();
        return sum_across_both(half_of<0>(lanes), half_of<1>(lanes)) +
               LaneSums{both_.emptied_sum(0), both_.emptied_sum(1), 0, 0};
    }

  private:
    [[gnu::always_inline]] static WidePair halves(uint16_t x, uint16_t y) {
        return __builtin_shufflevector(Wide{} + x, Wide{} + y, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                       12, 13, 14, 15);
    }
    template <typename Pick> [[gnu::always_inline]] static Lanes across(WidePair both, Pick pick) {
        return across_both(half_of<0>(both), half_of<1>(both), pick);
    }

    StepAxis<WidePair> both_;
};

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

// Runs of a drawing command of `PAIRS` pairs each (`Known`, a KnownCommand
// of the grammar), a command byte ahead of each command's pairs: eight
// commands make `PAIRS` blocks of eight steps.
template <typename Known> struct CommandPairs {
    static constexpr int32_t PAIRS = Known::FORM.pairs;
    static constexpr int32_t COMMAND_BYTES = Known::SYMBOLS;
    static_assert(PAIRS > 0);
    const uint8_t* in;
    uint8_t* out;

    Wide load(int32_t block) const {
        // Every block has a shape, so the gather always sets it.
        Wide both{};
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
        in_block_shape(block % PAIRS, f, std::make_integer_sequence<int32_t, PAIRS>{});
    }
    template <typename F, int32_t... SHAPES>
    static void in_block_shape(int32_t shape, F f, std::integer_sequence<int32_t, SHAPES...>) {
        (void)((shape == SHAPES && (f(std::integral_constant<int32_t, SHAPES>{}), true)) || ...);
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
                commands[place(p) - 1] = Known::BYTE;
            }
            std::memcpy(commands + place(p), &pair, sizeof pair);
        }
    }
};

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
// `Axes` steps the blocks of eight: SeparateAxes or JoinedAxes.
template <bool TAKE_SUMS, typename Axes> class PointWalk {
  public:
    PointWalk(const GlyphFormat& format, const TurnSteps& steps)
        : steps_(steps.table()), grid_{static_cast<uint16_t>(format.grid_width),
                                       static_cast<uint16_t>(format.grid_height), 0, 0},
          axes_(grid_[0], grid_[1]) {}

    // The walk goes on from the point (x, y), given absolutely.
    void start(int16_t x, int16_t y) {
        at_ = at_lanes(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        include();
    }

    // The point after the last by the pair at `pair`, with its step after
    // the turn written to `out`, which depends on the pair alone.
    [[gnu::always_inline]] void step(const uint8_t* pair, uint8_t* out) {
        step(pair_lanes(pair), pair, out);
    }
    // The same, with the pair already in its lanes.
    [[gnu::always_inline]] void step(Lanes delta, const uint8_t* pair, uint8_t* out) {
        const Lanes sum = at_ + delta;
        at_ = lower(sum, at_ + (delta - grid_));
        const auto turned =
            static_cast<uint16_t>(steps_[TurnSteps::Y_STEPS + pair[1]] | steps_[pair[0]]);
        std::memcpy(out, &turned, sizeof turned);
        include();
    }

    // `count` steps by the pairs from `pairs` on, one after the other,
    // their turned steps to `out`: eight at a time while eight are left,
    // where the bytes of a word lie in memory lowest first.
    [[gnu::always_inline]] void steps(const uint8_t* pairs, int32_t count, uint8_t* out) {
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

    // `blocks` runs of eight drawing commands, as `Pairs` are, from
    // `pairs.in` on, each pair a step, turned to `pairs.out` command by
    // command; the walk must have started. Only where the bytes of a word
    // lie in memory lowest first.
    template <typename Pairs>
    [[gnu::always_inline]] void command_blocks(Pairs pairs, int32_t blocks) {
        step_blocks(pairs, Pairs::PAIRS * blocks);
    }

    // The lowest and highest points and the largest reaches of the steps
    // taken eight at a time, offset, x in lane 0 and y in lane 1: taken
    // across the lanes once, at the glyph's end.
    struct Bounds {
        Lanes low;
        Lanes high;
        Lanes reach;
    };
    Bounds bounds() const {
        if (!took_blocks_) {
            // Short contours and commands alone: the lanes hold nothing.
            return {low_, high_, Lanes{} + LANE_OFFSET};
        }
        return {lower(low_, axes_.low()), higher(high_, axes_.high()), axes_.reach()};
    }

    // Every highest point below the grid and every reach below twice the
    // grid, x in lane 0 and y in lane 1.
    bool inside_grid(const Bounds& bounds) const {
        return empty() ||
               (coordinate(bounds.high[0]) < grid_[0] && coordinate(bounds.high[1]) < grid_[1] &&
                coordinate(bounds.reach[0]) < 2 * grid_[0] &&
                coordinate(bounds.reach[1]) < 2 * grid_[1]);
    }
    QuarterTurn turn(const GlyphFormat& format, const Bounds& bounds) const {
        return QuarterTurn(format, extent(bounds).box(format));
    }

    // The record's point bytes before and after the turn, for a glyph
    // inside the grid, where every coordinate is one byte before and after:
    // each turned point adds x' + y' = (x_base + y) + (y_base - x).
    uint32_t input_point_sum() const { return sum_x() + sum_y(); }
    uint32_t output_point_sum(const QuarterTurn& turn) const {
        const auto bases = static_cast<uint32_t>(turn.turned_x(0) + turn.turned_y(0));
        return points() * bases + sum_y() - sum_x();
    }

  private:
    // The running point's lanes: x and y offset, and a 1 that counts the
    // points in the sums' third lane.
    static Lanes at_lanes(uint16_t x, uint16_t y) {
        return Lanes{coordinate(x), coordinate(y), 1, 0};
    }

    // Blocks of eight steps from the point the walk is at; the steps taken.
    template <typename Pairs>
    [[gnu::always_inline]] int32_t step_blocks(Pairs pairs, int32_t blocks) {
        Axes& axes = axes_;
        axes.go_from(coordinate(at_[0]), coordinate(at_[1]));
        for (int32_t block = 0; block < blocks; ++block) {
            pairs.store(block, axes.take(pairs.load(block)));
            if constexpr (TAKE_SUMS) {
                if (axes.sums_full()) {
                    axes.empty_sums();
                }
            }
        }
        const int32_t steps = STEP_BLOCK * blocks;
        const LanePair at = axes.at();
        at_ = at_lanes(at.x, at.y);
        took_blocks_ = true;
        if constexpr (TAKE_SUMS) {
            block_points_ += static_cast<uint32_t>(steps);
        }
        return steps;
    }

    void include() {
        low_ = lower(low_, at_);
        high_ = higher(high_, at_);
        if constexpr (TAKE_SUMS) {
            if constexpr (std::endian::native == std::endian::little) {
                // Each lane widened to 32 bits by a lane of 0 above it.
                const Wide wide = __builtin_shufflevector(at_, Lanes{}, 0, 4, 1, 5, 2, 6, 3, 7);
                sums_ += reinterpret_cast<LaneSums>(wide);
            } else {
                sums_ += __builtin_convertvector(at_, LaneSums);
            }
        }
    }

    bool empty() const { return coordinate(low_[0]) > coordinate(high_[0]); }

    // The extent of points inside the grid, where every coordinate fits
    // the signed 16 bits of the extent.
    PointExtent extent(const Bounds& bounds) const {
        PointExtent extent;
        if (!empty()) {
            extent.min_x = static_cast<int16_t>(coordinate(bounds.low[0]));
            extent.max_x = static_cast<int16_t>(coordinate(bounds.high[0]));
            extent.min_y = static_cast<int16_t>(coordinate(bounds.low[1]));
            extent.max_y = static_cast<int16_t>(coordinate(bounds.high[1]));
        }
        return extent;
    }

    // The points stepped one at a time count in the sums' third lane, and
    // each lane's sum counts LANE_OFFSET once for every such point.
    uint32_t single_points() const { return sums_[2]; }
    uint32_t points() const { return single_points() + block_points_; }
    LaneSums block_sums() const {
        if (!took_blocks_) {
            return LaneSums{};
        }
        return axes_.sums();
    }
    uint32_t sum_x() const { return sums_[0] - single_points() * LANE_OFFSET + block_sums()[0]; }
    uint32_t sum_y() const { return sums_[1] - single_points() * LANE_OFFSET + block_sums()[1]; }

    const uint16_t* steps_;
    Lanes grid_;
    Lanes at_ = at_lanes(0, 0);
    // Empty: the lowest at the largest coordinate, the highest at 0.
    Lanes low_{0x7fff, 0x7fff, 0x7fff, 0x7fff};
    Lanes high_{LANE_OFFSET, LANE_OFFSET, LANE_OFFSET, LANE_OFFSET};
    LaneSums sums_{};
    // The steps taken eight at a time, and how many.
    Axes axes_;
    uint32_t block_points_ = 0;
    bool took_blocks_ = false;
};

// Of `count` equal drawing commands (`Known`) from `commands` on, the runs
// of eight, walked as steps with their turned commands to `out`; the walk
// must have started. `source(pairs)` gives the pairs as the walk takes
// them: the pairs themselves, or pairs that raise something on the way.
// Returns the commands taken: none unless eight come, and none where the
// bytes of a word do not lie in memory lowest first. Inlined, so that the
// walk stays in its caller's registers.
template <bool TAKE_SUMS, typename Axes, typename Known, typename Source>
[[gnu::always_inline]] inline int32_t walk_command_runs(PointWalk<TAKE_SUMS, Axes>& walk, Known,
                                                        const uint8_t* commands, int32_t count,
                                                        uint8_t* out, Source source) {
    if constexpr (std::endian::native != std::endian::little) {
        return 0;
    }
    const int32_t blocks = count / STEP_BLOCK;
    if (blocks == 0) {
        return 0;
    }
    walk.command_blocks(source(CommandPairs<Known>{commands, out}), blocks);
    return STEP_BLOCK * blocks;
}

// Where the stream gives a point absolutely: its turned value waits for the
// glyph's box, and the point itself waits in the stream's two bytes there,
// so that the turn needs nothing else. Every absolute point takes at least
// three symbols of its own, and a glyph has at most UINT16_MAX symbols.
class AbsolutePoints {
  public:
    // The point (x, y) at `place` in `stream`. A point of a glyph that
    // turns lies inside the grid, so each coordinate is a byte.
    void add(uint8_t* stream, int32_t place, int16_t x, int16_t y) {
        stream[place] = static_cast<uint8_t>(x);
        stream[place + 1] = static_cast<uint8_t>(y);
        places_[count_++] = static_cast<uint16_t>(place);
    }
    // No point yet: the first point of a glyph is always absolute.
    bool empty() const { return count_ == 0; }

    // Each point waiting in the stream turned in place.
    void fill(const QuarterTurn& turn, uint8_t* stream) const {
        for (int32_t i = 0; i < count_; ++i) {
            const uint16_t place = places_[i];
            const uint8_t x = stream[place];
            const uint8_t y = stream[place + 1];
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
template <bool TAKE_SUMS, typename Axes>
[[gnu::always_inline]] inline TurnedStream finished(const GlyphFormat& format,
                                                    const PointWalk<TAKE_SUMS, Axes>& walk,
                                                    const AbsolutePoints& absolute, uint8_t* stream,
                                                    int32_t stream_len, uint32_t other_bytes_sum) {
    const auto bounds = walk.bounds();
    if (!walk.inside_grid(bounds)) {
        return {};
    }
    const QuarterTurn turn = walk.turn(format, bounds);
    absolute.fill(turn, stream);
    return {stream_len, other_bytes_sum + walk.input_point_sum(),
            other_bytes_sum + walk.output_point_sum(turn)};
}

// Contours of a point count, a first point and steps, until a count of 0:
// a visitor of the glyph grammar that takes each contour's pairs in one
// run, the first absolute and the rest stepped eight lanes at a time.
template <bool TAKE_SUMS, typename Axes> class LinearTurn {
  public:
    LinearTurn(const GlyphFormat& format, const TurnSteps& steps, AbsolutePoints& absolute,
               uint8_t* out)
        : walk_(format, steps), absolute_(absolute), out_(out) {}

    bool contour(uint16_t points) {
        // Both bytes in one store.
        const std::array<uint8_t, 2> count = {static_cast<uint8_t>(points),
                                              static_cast<uint8_t>(points >> 8)};
        std::memcpy(out_ + at_, count.data(), count.size());
        count_sum_ += static_cast<uint32_t>(count[0] + count[1]);
        at_ += 2;
        return true;
    }
    bool contour_pairs(const uint8_t* pairs, uint16_t points) {
        absolute_.add(out_, at_, pairs[0], pairs[1]);
        walk_.start(pairs[0], pairs[1]);
        at_ += LINEAR_POINT_BYTES;
        walk_.steps(pairs + LINEAR_POINT_BYTES, points - 1, out_ + at_);
        at_ += 2 * (points - 1);
        return true;
    }

    [[gnu::always_inline]] TurnedStream finish(const GlyphFormat& format) const {
        return finished(format, walk_, absolute_, out_, at_, count_sum_);
    }

  private:
    PointWalk<TAKE_SUMS, Axes> walk_;
    // Apart from the visitor, whose every other member can then stay in
    // registers.
    AbsolutePoints& absolute_;
    uint8_t* out_;
    int32_t at_ = 0;
    uint32_t count_sum_ = 0;
};

// Record and stream have the same length, so `limit` bounds both.
template <bool TAKE_SUMS, typename Axes>
[[gnu::always_inline]] inline TurnedStream turn_linear(const GlyphFormat& format,
                                                       const TurnSteps& steps, const uint8_t* s,
                                                       int32_t limit, uint8_t* out) {
    CountedSymbols source(s, limit);
    AbsolutePoints absolute;
    LinearTurn<TAKE_SUMS, Axes> turn(format, steps, absolute, out);
    if (parse_glyph<FontType::FONT_LINEAR>(source, turn) != GlyphEnd::WHOLE) {
        return {};
    }
    return turn.finish(format);
}

// Commands with one symbol per coordinate, a visitor of the glyph grammar.
// The stream's first point and every move are absolute; drawing commands
// ahead of the first move start from the origin, in the input's grid and
// in the output's. The record takes a byte per command and four per point
// where the stream takes one and two, so its length is twice the stream's
// less the commands: it is measured once the glyph is read, since a record
// too long anywhere is too long at its end, and not at all when even twice
// the symbols fit (COUNT_COMMANDS false).
template <bool TAKE_SUMS, bool COUNT_COMMANDS, typename Axes> class BezierTurn {
  public:
    BezierTurn(const GlyphFormat& format, const TurnSteps& steps, AbsolutePoints& absolute,
               uint8_t* out)
        : walk_(format, steps), absolute_(absolute), width_(format.grid_width),
          height_(format.grid_height), out_(out) {}

    [[gnu::always_inline]] bool command(uint8_t command, CommandForm) {
        out_[at_++] = command;
        if constexpr (COUNT_COMMANDS) {
            ++commands_;
        }
        if constexpr (TAKE_SUMS) {
            command_sum_ += command;
        }
        return true;
    }
    [[gnu::always_inline]] bool command_pairs(uint8_t, CommandForm form, const uint8_t* pairs) {
        if (!form.moves && !absolute_.empty()) {
            // Most commands: every pair a step, as many as the form says.
            for (int32_t pair = 0; pair < form.pairs; ++pair) {
                walk_.step(pairs + 2 * pair, out_ + at_ + 2 * pair);
            }
            at_ += 2 * form.pairs;
            return true;
        }
        // A move's point, or the glyph's first point from the origin.
        const int16_t x = form.moves ? pairs[0] : step_on_grid(0, pairs[0], width_);
        const int16_t y = form.moves ? pairs[1] : step_on_grid(0, pairs[1], height_);
        absolute_.add(out_, at_, x, y);
        walk_.start(x, y);
        for (int32_t pair = 1; pair < form.pairs; ++pair) {
            walk_.step(pairs + 2 * pair, out_ + at_ + 2 * pair);
        }
        at_ += 2 * form.pairs;
        return true;
    }
    // Runs of eight once the walk has started.
    static constexpr int32_t SHORTEST_RUN = STEP_BLOCK;
    [[gnu::always_inline]] bool takes_runs() const { return !absolute_.empty(); }
    template <typename Known>
    [[gnu::always_inline]] int32_t command_run(Known known, const uint8_t* run, int32_t count) {
        const int32_t taken = walk_command_runs(walk_, known, run, count, out_ + at_,
                                                [](auto pairs) { return pairs; });
        at_ += Known::SYMBOLS * taken;
        if constexpr (COUNT_COMMANDS) {
            commands_ += taken;
        }
        if constexpr (TAKE_SUMS) {
            command_sum_ += static_cast<uint32_t>(taken * Known::BYTE);
        }
        return taken;
    }

    [[gnu::always_inline]] TurnedStream finish(const GlyphFormat& format, int32_t capacity) const {
        const int32_t record_len = COUNT_COMMANDS ? 2 * at_ - commands_ : 0;
        if (record_len > capacity) {
            return {};
        }
        return finished(format, walk_, absolute_, out_, at_, command_sum_);
    }

  private:
    PointWalk<TAKE_SUMS, Axes> walk_;
    // Apart from the visitor, whose every other member can then stay in
    // registers.
    AbsolutePoints& absolute_;
    int16_t width_;
    int16_t height_;
    uint8_t* out_;
    int32_t at_ = 0;
    int32_t commands_ = 0;
    uint32_t command_sum_ = 0;
};

template <bool TAKE_SUMS, bool COUNT_COMMANDS, typename Axes>
[[gnu::always_inline]] inline TurnedStream
turn_bezier(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s,
            int32_t symbol_count, int32_t capacity, uint8_t* out) {
    CountedSymbols source(s, symbol_count);
    AbsolutePoints absolute;
    BezierTurn<TAKE_SUMS, COUNT_COMMANDS, Axes> turn(format, steps, absolute, out);
    if (parse_glyph<FontType::FONT_BEZIER>(source, turn) != GlyphEnd::WHOLE) {
        return {};
    }
    return turn.finish(format, capacity);
}

// The highest x and y of the pairs of `top`, with those of `highest`.
[[gnu::always_inline]] inline Lanes highest_of_top(Lanes highest, ByteLanes top) {
    uint8_t top_pairs[sizeof top];
    std::memcpy(top_pairs, &top, sizeof top);
    for (int32_t pair = 0; pair < STEP_BLOCK; ++pair) {
        highest = higher(highest, pair_lanes(top_pairs + 2 * pair));
    }
    return highest;
}

// `highest` raised to the largest x and the largest y of `count` pairs:
// sixteen bytes at a time while they fit, x in the even ones.
[[gnu::always_inline]] inline Lanes highest_of_pairs(Lanes highest, const uint8_t* pairs,
                                                     int32_t count) {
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

// Plain commands in which every point is a pair, a visitor of the glyph
// grammar: each move starts from the origin again, in the input's grid and
// the output's, so its pair is absolute, as is the glyph's first. Every
// pair that is a point must lie inside the grid; a polyline's closing 0, 0
// stays as it is. A glyph that opens with a polyline whose first point
// turns onto the origin is refused: that point's turned pair would be the
// 0, 0 that closes it. Any other polyline pair is a step between two
// points that differ, and so is its turned pair.
template <typename Axes> class ScrambledTurn {
  public:
    ScrambledTurn(const GlyphFormat& format, const TurnSteps& steps, AbsolutePoints& absolute,
                  const uint8_t* s, uint8_t* out)
        : walk_(format, steps), absolute_(absolute), s_(s), out_(out) {}

    [[gnu::always_inline]] bool command(uint8_t command, CommandForm) {
        out_[at_++] = command;
        return true;
    }
    // Every such command has a pair, and a curve's later two are steps.
    [[gnu::always_inline]] bool command_pairs(uint8_t, CommandForm form, const uint8_t* pairs) {
        from_origin_ |= form.moves;
        take_point(pairs);
        for (int32_t pair = 1; pair < form.pairs; ++pair) {
            take_step(pairs + 2 * pair);
        }
        return true;
    }
    [[gnu::always_inline]] bool poly_pairs(const uint8_t* pairs, int32_t count) {
        int32_t first_step = 0;
        if (count > 0 && from_origin_) {
            opening_polyline_ = at_;
            take_point(pairs);
            first_step = 1;
        }
        // Past the first, every pair of a polyline is a step.
        const int32_t steps = count - first_step;
        highest_pair_ = highest_of_pairs(highest_pair_, pairs + 2 * first_step, steps);
        walk_.steps(pairs + 2 * first_step, steps, out_ + at_);
        at_ += 2 * steps;
        out_[at_] = 0;
        out_[at_ + 1] = 0;
        at_ += 2;
        return true;
    }
    // Runs of eight once a point has been given.
    static constexpr int32_t SHORTEST_RUN = STEP_BLOCK;
    [[gnu::always_inline]] bool takes_runs() const { return !from_origin_; }
    template <typename Known>
    [[gnu::always_inline]] int32_t command_run(Known known, const uint8_t* run, int32_t count) {
        ByteLanes top{};
        const int32_t taken =
            walk_command_runs(walk_, known, run, count, out_ + at_, [&top](auto pairs) {
                return PairsWithHighest<decltype(pairs)>{pairs, &top};
            });
        if (taken > 0) {
            highest_pair_ = highest_of_top(highest_pair_, top);
            at_ += Known::SYMBOLS * taken;
        }
        return taken;
    }

    [[gnu::always_inline]] TurnedStream finish(const GlyphFormat& format, int32_t glyph_index,
                                               bool take_sums) {
        if (highest_pair_[0] >= format.grid_width || highest_pair_[1] >= format.grid_height) {
            return {};
        }
        absolute_.fill(walk_.turn(format, walk_.bounds()), out_);
        if (opening_polyline_ >= 0 &&
            (out_[opening_polyline_] | out_[opening_polyline_ + 1]) == 0) {
            return {};
        }
        TurnedStream turned{at_, 0, 0};
        if (take_sums) {
            ScrambleState state;
            scramble_start(state, glyph_index);
            const HeldSums sums = held_byte_sums(state, s_, out_, at_);
            turned.input_sum = sums.first;
            turned.output_sum = sums.second;
        }
        return turned;
    }

  private:
    // The pair at `pair`, a point: a step from the one before, or the point
    // itself, inside the grid, when it starts from the origin.
    [[gnu::always_inline]] void take_step(const uint8_t* pair) {
        const Lanes lanes = pair_lanes(pair);
        highest_pair_ = higher(highest_pair_, lanes);
        walk_.step(lanes, pair, out_ + at_);
        at_ += 2;
    }
    [[gnu::always_inline]] void take_point(const uint8_t* pair) {
        if (!from_origin_) {
            take_step(pair);
            return;
        }
        highest_pair_ = higher(highest_pair_, pair_lanes(pair));
        absolute_.add(out_, at_, pair[0], pair[1]);
        walk_.start(pair[0], pair[1]);
        from_origin_ = false;
        at_ += 2;
    }

    // The held bytes' sums are taken apart from the points.
    PointWalk<false, Axes> walk_;
    // Apart from the visitor, whose every other member can then stay in
    // registers.
    AbsolutePoints& absolute_;
    const uint8_t* s_;
    uint8_t* out_;
    // Of every pair that is a point, the largest x and the largest y.
    Lanes highest_pair_{};
    bool from_origin_ = true;
    // Where the first pair of a polyline that opens the glyph lies, if one does.
    int32_t opening_polyline_ = -1;
    int32_t at_ = 0;
};

template <typename Axes>
[[gnu::always_inline]] inline TurnedStream
turn_scrambled(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s, int32_t limit,
               int32_t glyph_index, bool take_sums, uint8_t* out) {
    CountedSymbols source(s, limit);
    AbsolutePoints absolute;
    ScrambledTurn<Axes> turn(format, steps, absolute, s, out);
    if (parse_glyph<FontType::FONT_BEZIER_SCRAMBLED>(source, turn) != GlyphEnd::WHOLE) {
        return {};
    }
    return turn.finish(format, glyph_index, take_sums);
}

// What every walk is given.
struct WalkInput {
    const GlyphFormat& format;
    const TurnSteps& steps;
    const uint8_t* symbols;
    int32_t symbol_count; // up to the capacity for the types of a byte per symbol
    int32_t capacity;
    int32_t glyph_index;
    uint8_t* stream;
};

// Each walk of a type and its options, a Walk with a static run<Axes>(WalkInput)
// inlined into a function of its own built for the instructions given, so
// that each is inlined whole as if it stood alone.
template <typename Walk>
TurnedStream with_baseline(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s,
                           int32_t symbol_count, int32_t capacity, int32_t glyph_index,
                           uint8_t* stream) {
    return Walk::template run<SeparateAxes>(
        {format, steps, s, symbol_count, capacity, glyph_index, stream});
}
#if defined(__x86_64__)
// The same lane operations in three-operand form: no copies between
// registers to keep an operand, and more of the walk's state in them; the
// step blocks take both axes in one register of two halves.
template <typename Walk>
[[gnu::target("avx2")]] TurnedStream
with_avx2(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* s, int32_t symbol_count,
          int32_t capacity, int32_t glyph_index, uint8_t* stream) {
    return Walk::template run<JoinedAxes>(
        {format, steps, s, symbol_count, capacity, glyph_index, stream});
}
#endif

template <bool TAKE_SUMS> struct LinearWalk {
    template <typename Axes> [[gnu::always_inline]] static TurnedStream run(const WalkInput& in) {
        return turn_linear<TAKE_SUMS, Axes>(in.format, in.steps, in.symbols, in.symbol_count,
                                            in.stream);
    }
};
template <bool TAKE_SUMS, bool COUNT_COMMANDS> struct BezierWalk {
    template <typename Axes> [[gnu::always_inline]] static TurnedStream run(const WalkInput& in) {
        return turn_bezier<TAKE_SUMS, COUNT_COMMANDS, Axes>(
            in.format, in.steps, in.symbols, in.symbol_count, in.capacity, in.stream);
    }
};
template <bool TAKE_SUMS> struct ScrambledWalk {
    template <typename Axes> [[gnu::always_inline]] static TurnedStream run(const WalkInput& in) {
        return turn_scrambled<Axes>(in.format, in.steps, in.symbols, in.symbol_count,
                                    in.glyph_index, TAKE_SUMS, in.stream);
    }
};

// One of the walks above, as the one call a glyph makes.
using WalkFunction = TurnedStream (*)(const GlyphFormat& format, const TurnSteps& steps,
                                      const uint8_t* s, int32_t symbol_count, int32_t capacity,
                                      int32_t glyph_index, uint8_t* stream);

template <typename Walk> WalkFunction walk_with(TurnInstructions instructions) {
#if defined(__x86_64__)
    if (instructions == TurnInstructions::AVX2) {
        return &with_avx2<Walk>;
    }
#else
    (void)instructions;
#endif
    return &with_baseline<Walk>;
}

// A header's font type is one of the three; this answers any other.
TurnedStream refused(const GlyphFormat&, const TurnSteps&, const uint8_t*, int32_t, int32_t,
                     int32_t, uint8_t*) {
    return {};
}

// The walk for the glyph's type and the options it needs, chosen first and
// then called once, so that the call's answer goes straight to the caller.
// `two_records_fit`: a Bezier record of twice the stream's length fits
// whenever twice the symbols do; only longer glyphs count their commands.
WalkFunction walk_for(TurnInstructions instructions, FontType font_type, bool take_sums,
                      bool two_records_fit) {
    switch (font_type) {
    case FontType::FONT_LINEAR:
        return take_sums ? walk_with<LinearWalk<true>>(instructions)
                         : walk_with<LinearWalk<false>>(instructions);
    case FontType::FONT_BEZIER:
        if (two_records_fit) {
            return take_sums ? walk_with<BezierWalk<true, false>>(instructions)
                             : walk_with<BezierWalk<false, false>>(instructions);
        }
        return take_sums ? walk_with<BezierWalk<true, true>>(instructions)
                         : walk_with<BezierWalk<false, true>>(instructions);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return take_sums ? walk_with<ScrambledWalk<true>>(instructions)
                         : walk_with<ScrambledWalk<false>>(instructions);
    }
    return &refused;
}

TurnedStream turn_any_type(TurnInstructions instructions, const GlyphFormat& format,
                           const TurnSteps& steps, const uint8_t* s, int32_t symbol_count,
                           uint16_t capacity, int32_t glyph_index, bool take_sums,
                           uint8_t* stream) {
    // Linear and scrambled records take a byte per symbol; a Bezier walk
    // measures its record itself.
    const bool bezier = format.font_type == FontType::FONT_BEZIER;
    const int32_t limit = bezier || symbol_count < capacity ? symbol_count : capacity;
    const WalkFunction walk =
        walk_for(instructions, format.font_type, take_sums, 2 * symbol_count <= capacity);
    return walk(format, steps, s, limit, capacity, glyph_index, stream);
}

} // namespace

TurnSteps::TurnSteps(const GlyphFormat& format) {
    const int width = format.grid_width;
    const int height = format.grid_height;
    // The turned x is the pair's first byte, the turned y its second.
    constexpr int X_SHIFT = std::endian::native == std::endian::little ? 0 : 8;
    constexpr int Y_SHIFT = 8 - X_SHIFT;
    for (int step = 0; step < 256; ++step) {
        steps_[Y_STEPS + static_cast<size_t>(step)] =
            static_cast<uint16_t>((step % height) << X_SHIFT);
        steps_[static_cast<size_t>(step)] =
            static_cast<uint16_t>(((width - step % width) % width) << Y_SHIFT);
    }
}

TurnInstructions fastest_turn_instructions() {
    return PROCESSOR_HAS_AVX2 ? TurnInstructions::AVX2 : TurnInstructions::BASELINE;
}

TurnedStream turn_symbols_with(TurnInstructions instructions, const GlyphFormat& format,
                               const TurnSteps& steps, const uint8_t* symbols, int32_t symbol_count,
                               uint16_t capacity, int32_t glyph_index, bool take_sums,
                               uint8_t* stream) {
    if (!PROCESSOR_HAS_AVX2) {
        instructions = TurnInstructions::BASELINE;
    }
    return turn_any_type(instructions, format, steps, symbols, symbol_count, capacity, glyph_index,
                         take_sums, stream);
}

TurnedStream turn_symbols(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* symbols,
                          int32_t symbol_count, uint16_t capacity, int32_t glyph_index,
                          bool take_sums, uint8_t* stream) {
    return turn_symbols_with(fastest_turn_instructions(), format, steps, symbols, symbol_count,
                             capacity, glyph_index, take_sums, stream);
}

} // namespace quilmar
