#include "platform/large_blocks.hpp"

#include <climits>
#include <malloc.h>
#include <sys/mman.h>

namespace quilmar {
namespace {

// The largest block the heap may take instead of mapping it (half of a
// thread heap's 64 MiB on 64-bit systems); larger ones are still mapped.
constexpr int LARGEST_HEAP_BLOCK = 32 * 1024 * 1024;

constexpr size_t SMALL_PAGE_BYTES = 4096;

size_t rounded_up(size_t bytes, size_t step) {
    return (bytes + step - 1) / step * step;
}

void* map_anonymous(size_t bytes) {
    void* const where =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return where == MAP_FAILED ? nullptr : where;
}

// A mapping of whole huge pages that begins on a huge page's boundary:
// one huge page more is mapped, and what lies outside the boundaries is
// unmapped again.
uint8_t* map_huge_pages(size_t bytes) {
    auto* const mapped = static_cast<uint8_t*>(map_anonymous(bytes + HUGE_PAGE_BYTES));
    if (mapped == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<uintptr_t>(mapped);
    const size_t before = rounded_up(address, HUGE_PAGE_BYTES) - address;
    if (before > 0) {
        munmap(mapped, before);
    }
    const size_t after = HUGE_PAGE_BYTES - before;
    if (after > 0) {
        munmap(mapped + before + bytes, after);
    }
    // Only a wish: without huge pages the block keeps its small ones.
    madvise(mapped + before, bytes, MADV_HUGEPAGE);
    return mapped + before;
}

} // namespace

void keep_large_blocks_until_exit() {
    mallopt(M_MMAP_THRESHOLD, LARGEST_HEAP_BLOCK);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

bool MappedBlock::allocate(size_t bytes, Pages pages) {
    release();
    if (bytes == 0) {
        return true;
    }
    const size_t size =
        rounded_up(bytes, pages == Pages::HUGE ? HUGE_PAGE_BYTES : SMALL_PAGE_BYTES);
    bytes_ =
        pages == Pages::HUGE ? map_huge_pages(size) : static_cast<uint8_t*>(map_anonymous(size));
    size_ = bytes_ != nullptr ? size : 0;
    return bytes_ != nullptr;
}

void MappedBlock::release() {
    if (bytes_ != nullptr) {
        munmap(bytes_, size_);
        bytes_ = nullptr;
        size_ = 0;
    }
}

} // namespace quilmar
