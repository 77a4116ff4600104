// "-" as standard input wherever a command reads one font or text, and as
// standard output wherever it writes one file: the same result as through
// a file, no file named "-", and bad usage where "-" cannot serve.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs the tool with `dir` as its working directory, so that relative names, and a file wrongly
// named "-", would land where the test can look for them. The input is copied by its range, not as
// a C string, so zero bytes in a font get through.
ToolResult run_in(const TempDir& dir, std::vector<std::string> args, const Bytes& input = {}) {
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = std::move(args);
    run.cwd = dir.path().string();
    run.stdin_text = std::string(input.begin(), input.end());
    return run_tool(run);
}

// Replaces every `name` in `text`. The search goes on behind the inserted text, so a `by` that
// contains `name` is not replaced again without end. `name` must not be empty: an empty one is
// found at every position and the loop would not finish.
std::string replaced(std::string text, const std::string& name, const std::string& by) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        text.replace(at, name.size(), by);
        at += by.size();
    }
    return text;
}

// The commands run inside a temporary directory, so this path has to hold from there too.
const std::string TEXT = std::string(QUILMAR_SOURCE_DIR) + "/samples/digits-linear.qtext";

TEST(StandardStreams, AFontOrTextIsReadFromStandardInput) {
    const std::string font = sample_font("digits-linear");
    const std::string other = sample_font("digits-bezier");
    // The diff rows expect status 1 together with an empty stderr: two fonts that differ are a
    // result, not an error. The export row gives --family because export refuses "-" without it.
    // The file it compares, uni0030, is the glyph of code 0x30, the digit 0.
    const struct {
        std::vector<std::string> args; // "IN" for the input's name
        Bytes input;
        std::string written; // a file the command writes, compared too
        int status;
    } cases[] = {
        {{"info", "IN"}, read_file(font), "", 0},
        {{"info", "--json", "IN"}, read_file(font), "", 0},
        {{"show", "IN", "'1'"}, read_file(font), "", 0},
        {{"check", "IN"}, read_file(font), "", 0},
        {{"decompile", "IN"}, read_file(font), "", 0},
        {{"diff", "IN", other}, read_file(font), "", 1},
        {{"diff", other, "IN"}, read_file(font), "", 1},
        {{"render", "IN", "-o", "sheet.svg"}, read_file(font), "sheet.svg", 0},
        {{"render", other, "--beside", "IN", "-o", "sheet.svg"}, read_file(font), "sheet.svg", 0},
        {{"export", "IN", "font.ufo", "--family", "Digits"},
         read_file(font),
         "font.ufo/glyphs/uni0030.glif",
         0},
        {{"compile", "IN", "-o", "font.qfont"}, read_file(TEXT), "font.qfont", 0},
    };
    for (const auto& c : cases) {
        // Both runs write the same relative name, so each gets its own directory; in a shared one
        // the second run would meet the first one's output.
        TempDir through_file;
        TempDir through_stdin;
        const std::string input_file = through_file.file("input");
        write_file(input_file, c.input);
        std::vector<std::string> file_args = c.args;
        std::vector<std::string> stdin_args = c.args;
        for (size_t i = 0; i < c.args.size(); ++i) {
            if (c.args[i] == "IN") {
                file_args[i] = input_file;
                stdin_args[i] = "-";
            }
        }
        SCOPED_TRACE(stdin_args[0] + " " + stdin_args[1]);
        const ToolResult by_file = run_in(through_file, file_args);
        const ToolResult by_stdin = run_in(through_stdin, stdin_args, c.input);
        EXPECT_EQ(by_stdin.exit_status, c.status) << by_stdin.err;
        EXPECT_EQ(by_stdin.err, "");
        // The input's name is the one difference allowed between the two outputs, so the path is
        // turned into "-" before they are compared.
        EXPECT_EQ(by_stdin.out, replaced(by_file.out, input_file, "-"));
        if (!c.written.empty()) {
            EXPECT_EQ(read_file(through_stdin.file(c.written)),
                      read_file(through_file.file(c.written)));
        }
        EXPECT_FALSE(std::filesystem::exists(through_stdin.path() / "-"));
    }
}

TEST(StandardStreams, AFileIsWrittenToStandardOutput) {
    const std::string font = sample_font("digits-linear");
    // Both columns of a row differ in the output's name alone. render is given --format in each,
    // since "-" without it is bad usage.
    const struct {
        std::vector<std::string> to_stdout;
        std::vector<std::string> to_file; // writing "out"
    } cases[] = {
        {{"decompile", font, "-o", "-"}, {"decompile", font, "-o", "out"}},
        {{"compile", TEXT, "-o", "-"}, {"compile", TEXT, "-o", "out"}},
        {{"render", font, "-o", "-", "--format", "png"},
         {"render", font, "-o", "out", "--format", "png"}},
        {{"render", font, "-o", "-", "--format", "svg"},
         {"render", font, "-o", "out", "--format", "svg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to_stdout[0] + " " + c.to_stdout.back());
        TempDir dir;
        const ToolResult through_file = run_in(dir, c.to_file);
        ASSERT_EQ(through_file.exit_status, 0) << through_file.err;
        const Bytes expected = read_file(dir.file("out"));
        // Without this, a command that wrote nothing at all would pass the comparison below with
        // two empty outputs.
        ASSERT_FALSE(expected.empty());
        // An existing "-" is no output: it stays as it is.
        write_file(dir.file("-"), {'k', 'e', 'e', 'p'});
        const ToolResult to_stdout = run_in(dir, c.to_stdout);
        EXPECT_EQ(to_stdout.exit_status, 0) << to_stdout.err;
        EXPECT_EQ(to_stdout.err, "");
        // Compared as bytes over the whole length, because a font or PNG may hold zeros.
        EXPECT_EQ(Bytes(to_stdout.out.begin(), to_stdout.out.end()), expected);
        EXPECT_EQ(read_file(dir.file("-")), (Bytes{'k', 'e', 'e', 'p'}));
    }
    // A text with an error puts nothing on standard output.
    TempDir dir;
    // The unknown type stands behind "type ", five characters, so the error is at column 6. The
    // relative name keeps the temporary path out of the message.
    write_file(dir.file("bad.txt"), {'t', 'y', 'p', 'e', ' ', 'x', '\n'});
    const ToolResult bad = run_in(dir, {"compile", "bad.txt", "-o", "-"});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("bad.txt:1:6: expected a font type"), std::string::npos) << bad.err;
}

TEST(StandardStreams, WhereDashCannotServeItIsBadUsage) {
    const std::string font = sample_font("digits-linear");
    // Each row has at least three arguments, which the trace below relies on.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"render", font, "-o", "-"}, "needs --format png or svg"},
        {{"render", "-", "--beside", "-", "-o", "x.svg"}, "can be read only once"},
        {{"diff", "-", "-"}, "can be read only once"},
        {{"diff", font, font, "--render", "-"}, "the differences go to standard output"},
        {{"export", font, "-"}, "a UFO is a directory"},
        {{"export", "-", "out.ufo"}, "give --family"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        TempDir dir;
        // A sound font waits on standard input in every row, so a refusal cannot come from an
        // empty input.
        const ToolResult result = run_in(dir, c.args, read_file(font));
        expect_bad_usage(result, c.said, dir);
    }
}

} // namespace
} // namespace quilmar::test
