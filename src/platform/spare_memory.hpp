// Room kept free for what a run cannot do without, while the things that
// only make it faster (threads beyond the caller, batches beyond the first,
// streams kept between the passes) take what memory they find. Under a
// limit on the process's memory, these would otherwise take all there is,
// and a small allocation the run needs later would fail; with the room
// held back while they take theirs, each of them either fits beside what
// the run still needs or is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace quilmar {

// More than a run allocates once its batches, its threads and its kept
// streams are in place (the output code and a few small tables), with
// slack for the heap's own bookkeeping.
inline constexpr size_t SPARE_BYTES = 1024 * 1024;

class SpareMemory {
  public:
    // Holds SPARE_BYTES if they can be had; no page of them is touched.
    SpareMemory() : room_(new (std::nothrow) uint8_t[SPARE_BYTES]) {}

    bool held() const { return room_ != nullptr; }

  private:
    std::unique_ptr<uint8_t[]> room_;
};

} // namespace quilmar
