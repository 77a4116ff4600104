// The sample fonts are the project's own: make_samples writes them again,
// byte for byte, and each is a font whose checksum agrees.
#include <gtest/gtest.h>

#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {

using toolkit::Bytes;
using toolkit::FontView;
namespace {

const char* const SAMPLES[] = {"digits-linear", "digits-bezier", "digits-scrambled"};

TEST(Samples, AreWhatMakeSamplesWrites) {
    TempDir dir;
    ToolRun run;
    run.program = MAKE_SAMPLES_EXE;
    run.args = {dir.path().string()};
    ASSERT_EQ(run_tool(run).exit_status, 0);
    for (const char* name : SAMPLES) {
        const std::string file = std::string(name) + ".qfont";
        EXPECT_EQ(read_file(dir.file(file)),
                  read_file(std::string(QUILMAR_SOURCE_DIR) + "/samples/" + file))
            << file;
    }
}

TEST(Samples, HoldTenDigitsWithAgreeingChecksums) {
    for (const char* name : SAMPLES) {
        const FontView font(
            read_file(std::string(QUILMAR_SOURCE_DIR) + "/samples/" + name + ".qfont"));
        EXPECT_EQ(font.header.first_char, '0') << name;
        EXPECT_EQ(font.header.last_char, '9') << name;
        EXPECT_EQ(font.record_checksum() & CHECKSUM_MASK, font.tree.checksum()) << name;
        EXPECT_EQ(font.offsets.back(), font.file.size()) << name;
    }
}

} // namespace
} // namespace quilmar::test
