#include "platform/large_blocks.hpp"

#include <climits>
#include <malloc.h>

namespace quilmar {
namespace {

// The largest block the heap may take instead of mapping it (half of a
// thread heap's 64 MiB on 64-bit systems); larger ones are still mapped.
constexpr int LARGEST_HEAP_BLOCK = 32 * 1024 * 1024;

} // namespace

void keep_large_blocks_until_exit() {
    mallopt(M_MMAP_THRESHOLD, LARGEST_HEAP_BLOCK);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

} // namespace quilmar
