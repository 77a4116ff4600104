// No quilmar-font command writes over one of its own inputs: an output
// that is the same file as an input (by name, through a hard link or a
// symbolic link) is refused before anything is written, --force or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct WritingCommand {
    const char* input;  // the input's name
    std::string source; // the file whose bytes the input holds
    const char* output; // an output name of the right kind, other than the input's
    std::function<std::vector<std::string>(const std::string& in, const std::string& out)> args;
};

std::vector<WritingCommand> writing_commands() {
    const std::string font = sample_font("digits-linear");
    const std::string text = std::string(QUILMAR_SOURCE_DIR) + "/samples/digits-linear.qtext";
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    using Args = std::vector<std::string>;
    return {
        // A font whose name ends in .png, so that it may be named as the sheet.
        {"font.png", font, "sheet.png",
         [](auto& in, auto& out) {
             return Args{"render", in, "-o", out};
         }},
        {"other.png", font, "sheet.png",
         [font](auto& in, auto& out) { return Args{"render", font, "--beside", in, "-o", out}; }},
        {"source.ttf", ttf, "out.qfont",
         [](auto& in, auto& out) {
             return Args{"import", in, out, "--type", "lines", "--chars", "65"};
         }},
        {"in.qtext", text, "out.qfont",
         [](auto& in, auto& out) {
             return Args{"compile", in, "-o", out};
         }},
        {"in.qfont", font, "out.qtext",
         [](auto& in, auto& out) {
             return Args{"decompile", in, "-o", out};
         }},
        {"in.qfont", font, "out.qfont",
         [](auto& in, auto& out) {
             return Args{"rotate", "--force", in, out};
         }},
        {"in.qfont", font, "od/in.qfont",
         [](auto& in, auto& out) {
             const std::string dir = std::filesystem::path(out).parent_path().string();
             return Args{"rotate", "--force", "--out-dir", dir.empty() ? "." : dir, in};
         }},
    };
}

TEST(OwnInputs, NoCommandWritesOverItsInput) {
    enum class Output { INPUTS_NAME, HARD_LINK, SYMBOLIC_LINK };
    const struct {
        Output output;
        const char* how;
    } ways[] = {{Output::INPUTS_NAME, "the input's name"},
                {Output::HARD_LINK, "a hard link to the input"},
                {Output::SYMBOLIC_LINK, "a symbolic link to the input"}};
    for (const WritingCommand& command : writing_commands()) {
        for (const auto& way : ways) {
            TempDir dir;
            const Bytes content = read_file(command.source);
            write_file(dir.file(command.input), content);
            std::string out = command.output;
            if (way.output == Output::INPUTS_NAME) {
                out = command.input;
            } else {
                std::filesystem::create_directories(
                    std::filesystem::path(dir.file(out)).parent_path());
                if (way.output == Output::HARD_LINK) {
                    std::filesystem::create_hard_link(dir.file(command.input), dir.file(out));
                } else {
                    std::filesystem::create_symlink(dir.file(command.input), dir.file(out));
                }
            }
            const std::vector<std::string> args = command.args(command.input, out);
            SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2] + ", output " + way.how);
            const std::vector<std::string> before = dir.entries();
            const ToolResult result = font_tool_in(dir, args);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_NE(result.err.find("is the same file as the input"), std::string::npos)
                << result.err;
            EXPECT_EQ(read_file(dir.file(command.input)), content);
            EXPECT_EQ(dir.entries(), before);
        }
    }
}

// In a batch, an output that is another font's input is refused as well,
// and then no font of the batch is written.
TEST(OwnInputs, ABatchWritesNothingWhenAnOutputIsAnInput) {
    TempDir dir;
    const Bytes a = read_file(sample_font("digits-linear"));
    write_file(dir.file("a.qfont"), a);
    write_file(dir.file("b.qfont"), read_file(sample_font("digits-bezier")));
    std::filesystem::create_directory(dir.path() / "od");
    std::filesystem::create_hard_link(dir.file("a.qfont"), dir.file("od/b.qfont"));
    const ToolResult result =
        font_tool_in(dir, {"rotate", "--force", "--out-dir", "od", "a.qfont", "b.qfont"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "quilmar-font: od/b.qfont is the same file as the input a.qfont; nothing written\n");
    EXPECT_EQ(read_file(dir.file("a.qfont")), a);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.qfont", "b.qfont", "od"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "od/a.qfont"));
}

} // namespace
} // namespace quilmar::test
