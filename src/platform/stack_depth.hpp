// The main thread's stack is mapped as it is first touched. Under a limit
// on the address space that growth can fail like any allocation, but as a
// crash (SIGSEGV) where nothing can report it or remove a temporary file.
// So the depth a run goes to is touched first thing, while the address
// space is still free, and a limit without room for it is known at once.
#pragma once

#include <cstddef>

namespace quilmar {

// About twice the deepest the programs' main threads go (140 KiB or so),
// but no more than half of what RLIMIT_STACK allows.
inline constexpr size_t STACK_DEPTH = 256 * 1024;

// Under a limit on the address space, touches the stack to its depth;
// false, touching nothing, when the limit leaves no room for it: memory
// has run out. Without such a limit the stack needs no reserving.
bool reserve_stack_depth();

} // namespace quilmar
