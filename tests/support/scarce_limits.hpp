// Limits on memory and threads for runs of the tools, found for the build
// at hand: how much address space a program needs depends on how it was
// built and linked.
#pragma once

#include <string>

namespace quilmar::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// RLIMIT_AS above the least a program starts in: small steps where a
// run's own allocations begin to fit (the first batch, the kept streams,
// a second batch), then large ones up to a thread stack of 8 MiB for each
// of 16 processors.
inline constexpr long MIB = 1024 * 1024;
inline constexpr long ADDRESS_SPACE_STEPS[] = {
    0,        MIB / 2,  MIB,      3 * MIB / 2, 2 * MIB,  5 * MIB / 2, 3 * MIB,
    4 * MIB,  6 * MIB,  8 * MIB,  10 * MIB,    12 * MIB, 16 * MIB,    24 * MIB,
    32 * MIB, 48 * MIB, 64 * MIB, 96 * MIB,    136 * MIB};

// The whole address space of a process: a new thread's stack of this size
// (set by RLIMIT_STACK) cannot be mapped, so every thread start fails.
inline constexpr long THREAD_STACK_BEYOND_ADDRESS_SPACE = 1L << 47;

// The least RLIMIT_AS, in steps of 256 KiB, under which `program --version`
// exits with 0: the system loads it and it reaches its main. 0 when it
// never does below 256 MiB.
long least_address_space_to_start(const std::string& program);

} // namespace quilmar::test
