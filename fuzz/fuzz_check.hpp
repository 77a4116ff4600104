// A broken promise ends the run where libFuzzer sees it.
#pragma once

#include <cstdlib>

namespace fuzz {

inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace fuzz
