// The imported sample fonts and the sheet the README shows are what
// quilmar-font makes of the Debian fonts they come from.
#include <gtest/gtest.h>

#include "imaging/png_file.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"

namespace quilmar::test {
namespace {

std::string in_samples(const std::string& name) {
    return std::string(QUILMAR_SOURCE_DIR) + "/samples/" + name;
}

ToolResult run_program(const std::string& program, std::vector<std::string> args) {
    ToolRun run;
    run.program = program;
    run.args = std::move(args);
    return run_tool(run);
}

TEST(ImportedSamples, AreWhatImportWrites) {
    const struct {
        const char* name;
        const char* source;
    } fonts[] = {{"dejavu-sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                 {"freesans", "/usr/share/fonts/opentype/freefont/FreeSans.otf"}};
    TempDir dir;
    for (const auto& font : fonts) {
        for (const char* type : {"lines", "bezier", "scrambled"}) {
            const std::string file = std::string(font.name) + "-" + type + ".qfont";
            ASSERT_EQ(
                run_program(FONT_TOOL_EXE, {"import", font.source, dir.file(file), "--type", type})
                    .exit_status,
                0);
            EXPECT_EQ(read_file(dir.file(file)), read_file(in_samples(file))) << file;
        }
    }
}

TEST(ImportedSamples, SheetIsTheBezierSampleBesideItsTurnedTwin) {
    TempDir dir;
    const std::string font = in_samples("dejavu-sans-bezier.qfont");
    ASSERT_EQ(run_program(QUILMAR_EXE, {font, dir.file("turned.qfont")}).exit_status, 0);
    ASSERT_EQ(run_program(FONT_TOOL_EXE,
                          {"render", font, "--beside", dir.file("turned.qfont"), "--fill",
                           "--chars", "65-80", "--size", "96", "-o", dir.file("sheet.png")})
                  .exit_status,
              0);
    EXPECT_EQ(imaging::read_png(dir.file("sheet.png")).pixels,
              imaging::read_png(in_samples("dejavu-sans-and-turned.png")).pixels);
}

} // namespace
} // namespace quilmar::test
