// The sample fonts are the project's own: each is what quilmar-font
// compiles from its text source, and its checksum agrees.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {

using toolkit::FontView;
namespace {

TEST(Samples, AreWhatTheBuildCompilesFromTheirSources) {
    for (const char* name : SAMPLE_NAMES) {
        const std::string compiled = std::string(COMPILED_SAMPLES_DIR) + "/" + name + ".qfont";
        EXPECT_EQ(read_file(compiled), read_file(sample_font(name)))
            << name << ": compile samples/" << name << ".qtext again and keep the result";
    }
}

TEST(Samples, HoldTenDigitsWithAgreeingChecksums) {
    for (const char* name : SAMPLE_NAMES) {
        const FontView font(read_file(sample_font(name)));
        EXPECT_EQ(font.header.first_char, '0') << name;
        EXPECT_EQ(font.header.last_char, '9') << name;
        EXPECT_EQ(font.record_checksum() & CHECKSUM_MASK, font.tree.checksum()) << name;
        EXPECT_EQ(font.offsets.back(), font.file_size()) << name;
    }
}

} // namespace
} // namespace quilmar::test
