// What the running processor can do, as the C library found it while it
// loaded the program. Reading those answers costs a few loads; asking the
// processor itself costs, on a virtual machine, a trip to the host of some
// microseconds each, which is a good part of converting a small font.
#pragma once

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#define QUILMAR_FEATURES_FROM_C_LIBRARY 1
// The header spells its truth values as C does, which clang++ takes only
// once told what they are.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#elif defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quilmar {

// Each answer is taken as the program starts, before any thread, and then
// read as a plain variable on the fast paths' way in.

// Bit field extracts and an AND with one operand inverted, into a third
// register.
inline const bool PROCESSOR_HAS_BMI1 =
#if defined(QUILMAR_FEATURES_FROM_C_LIBRARY)
    CPU_FEATURE_ACTIVE(BMI1);
#elif defined(__x86_64__)
    __builtin_cpu_supports("bmi");
#else
    false;
#endif

// Shifts by a count in any register, leaving the flags alone.
inline const bool PROCESSOR_HAS_BMI2 =
#if defined(QUILMAR_FEATURES_FROM_C_LIBRARY)
    CPU_FEATURE_ACTIVE(BMI2);
#elif defined(__x86_64__)
    __builtin_cpu_supports("bmi2");
#else
    false;
#endif

// Loads and stores that reverse the byte order on the way.
inline const bool PROCESSOR_HAS_MOVBE =
#if defined(QUILMAR_FEATURES_FROM_C_LIBRARY)
    CPU_FEATURE_ACTIVE(MOVBE);
#elif defined(__x86_64__)
    [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_MOVBE) != 0;
    }();
#else
    false;
#endif

// The three-operand forms of the vector instructions, in registers twice
// as wide.
inline const bool PROCESSOR_HAS_AVX2 =
#if defined(QUILMAR_FEATURES_FROM_C_LIBRARY)
    CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__)
    __builtin_cpu_supports("avx2");
#else
    false;
#endif

} // namespace quilmar
