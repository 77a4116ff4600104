// A glyph's progress is printf's "%4d" and four backspaces, byte for byte,
// for every width a code can take, the signs and the ends of the range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "conversion/console.hpp"

namespace quilmar {
namespace {

TEST(ProgressText, IsTheCodeInFourColumnsAndTheCursorBack) {
    for (const int32_t code : {0, 7, 42, 999, 1000, 9999, 10000, 32767, -1, -99, -100, -999, -1000,
                               -32768, INT_MAX, INT_MIN}) {
        char expected[32];
        const int expected_len = std::snprintf(expected, sizeof expected, "%4d\b\b\b\b", code);
        char text[PROGRESS_TEXT_MAX];
        const size_t len = progress_text(code, text);
        EXPECT_EQ(std::string(text, len), std::string(expected, static_cast<size_t>(expected_len)))
            << code;
    }
}

} // namespace
} // namespace quilmar
