// A glyph's progress is printf's "%4d" and four backspaces, byte for byte,
// for every width a code can take, the signs and the ends of the range;
// and so is the progress of a pass, shown a run of codes at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "conversion/console.hpp"
#include "conversion/pass_progress.hpp"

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

TEST(ProgressText, APassShowsEveryCodeOfItsRunsAsPrintfWould) {
    const struct {
        const char* name;
        int32_t first;
        int32_t last;
        int32_t run; // codes a call
    } passes[] = {
        {"across 0, one at a time", -25, 25, 1},
        {"across 0 in one run", -25, 25, 51},
        {"across 0, in runs that end anywhere", -1015, 1017, 7},
        {"from the lowest code, a batch at a time", -32768, 32767, 512},
        {"the widths past four columns", 99990, 100011, 3},
        {"up to the largest code", INT_MAX - 15, INT_MAX, 4},
        {"from the smallest code", INT_MIN, INT_MIN + 12, 5},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.name);
        std::string expected = "title";
        for (int64_t code = pass.first; code <= pass.last; ++code) {
            char text[32];
            const int len = std::snprintf(text, sizeof text, "%4d\b\b\b\b", static_cast<int>(code));
            expected.append(text, static_cast<size_t>(len));
        }
        testing::internal::CaptureStdout();
        {
            ConsoleProgress progress;
            progress.begin_pass("title");
            for (int64_t first = pass.first; first <= pass.last; first += pass.run) {
                const int64_t count = std::min<int64_t>(pass.run, pass.last - first + 1);
                progress.at_glyphs(static_cast<int32_t>(first), static_cast<int32_t>(count));
            }
            progress.end_pass();
        }
        std::fflush(stdout);
        EXPECT_TRUE(testing::internal::GetCapturedStdout() == expected);
    }
}

} // namespace
} // namespace quilmar
