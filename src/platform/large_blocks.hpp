// Where the large blocks of a run come from. The heap serves the batches
// and the threads' rooms: mapped each on its own, every block freed would
// cost a call of its own and a flush of the address caches of every
// processor the run's threads used, one after the other as a run ends;
// taken from the heap and kept there once freed, they go back all at once
// with the process. A run frees its large blocks only once it no longer
// needs them, so it peaks about where it did (within 2 MiB or so: a
// block's place within its pages moves with it).
//
// The largest block, the one that the turned streams are kept in between
// the passes, is mapped on its own in huge pages: each is cleared and
// mapped in one fault instead of the 512 that its small pages would take,
// which on all processors at once cost more than the second decode and
// turn they save.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quilmar {

// Blocks up to the largest the heap allows come from the heap, and none
// is given back before the process ends.
void keep_large_blocks_until_exit();

// The size of a huge page, and the step that a huge-page block's size is
// rounded up to: a huge page that is touched at all is resident whole.
inline constexpr size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;

// An anonymous block of memory whose pages are only resident once
// touched. In huge pages, where asked for, it begins on a huge page's
// boundary and its size is a whole number of them; where the system
// gives no huge pages, it has small pages all the same.
class MappedBlock {
  public:
    enum class Pages { SMALL, HUGE };

    MappedBlock() = default;
    ~MappedBlock() { release(); }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    // At least `bytes` bytes, all zero; false, with nothing held, when the
    // memory cannot be had.
    bool allocate(size_t bytes, Pages pages);
    void release();

    uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }

  private:
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

} // namespace quilmar
