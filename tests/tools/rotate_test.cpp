// quilmar-font rotate against quilmar itself: the same bytes for one, two
// and three turns on every type, the same messages, no dialogue, and the
// batch form going on past a font that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "support/assembly.hpp"
#include "support/console_text.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

ToolResult in_dir(const TempDir& dir, ToolRun run) {
    run.cwd = dir.path().string();
    return run_tool(run);
}

ToolResult quilmar_run(const TempDir& dir, const std::string& in, const std::string& out) {
    ToolRun run;
    run.args = {in, out};
    return in_dir(dir, run);
}

ToolResult rotate(const TempDir& dir, std::vector<std::string> args) {
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = {"rotate"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    return in_dir(dir, run);
}

// The samples, and a font of each type under a tree that quilmar does not
// build, whose stored checksum does not agree.
std::vector<std::pair<std::string, Bytes>> fonts_of_every_type() {
    std::vector<std::pair<std::string, Bytes>> fonts;
    for (const char* name : SAMPLE_NAMES) {
        fonts.emplace_back(name, read_file(sample_font(name)));
    }
    fonts.emplace_back("identity-bezier", toolkit::assemble_font_with_tree(
                                              assembly_of(FontType::FONT_BEZIER, 65, 9, 5,
                                                          {{0, 1, 2, 3, 1, 1, 2, 2, 7, 2, 255}}),
                                              toolkit::identity_code_tree()));
    return fonts;
}

TEST(Rotate, WritesQuilmarsFontsForOneTwoAndThreeTurns) {
    for (const auto& [name, font] : fonts_of_every_type()) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_file(dir.file("in.qfont"), font);
        std::string previous = "in.qfont";
        for (int turns = 1; turns <= 3; ++turns) {
            const std::string turned = "quilmar-" + std::to_string(turns) + ".qfont";
            ASSERT_EQ(quilmar_run(dir, previous, turned).exit_status, 0);
            previous = turned;
            const std::string out = "rotate-" + std::to_string(turns) + ".qfont";
            const ToolResult result =
                rotate(dir, {"--turns", std::to_string(turns), "in.qfont", out});
            EXPECT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(read_file(dir.file(out)), read_file(dir.file(turned))) << turns;
        }
    }
}

TEST(Rotate, ShowsQuilmarsProgressOnlyWhenAsked) {
    TempDir dir;
    write_file(dir.file("in.qfont"), read_file(sample_font("digits-linear")));
    const ToolResult quiet = rotate(dir, {"in.qfont", "quiet.qfont"});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    const ToolResult shown = rotate(dir, {"--progress", "in.qfont", "shown.qfont"});
    const std::string full =
        successful_run("in.qfont", "shown.qfont", FontType::FONT_LINEAR, '0', '9');
    const std::string without_summary =
        full.substr(summary("in.qfont", "shown.qfont", FontType::FONT_LINEAR).size());
    EXPECT_EQ(shown.out, without_summary);
    EXPECT_EQ(shown.exit_status, 0);
}

TEST(Rotate, RefusesAnExistingOutputUnlessForced) {
    TempDir dir;
    write_file(dir.file("in.qfont"), read_file(sample_font("digits-bezier")));
    write_file(dir.file("out.qfont"), {1, 2, 3});
    const ToolResult refused = rotate(dir, {"in.qfont", "out.qfont"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "quilmar-font: out.qfont exists; --force replaces it\n");
    EXPECT_EQ(read_file(dir.file("out.qfont")), (Bytes{1, 2, 3}));

    ASSERT_EQ(quilmar_run(dir, "in.qfont", "expected.qfont").exit_status, 0);
    const ToolResult forced = rotate(dir, {"--force", "in.qfont", "out.qfont"});
    EXPECT_EQ(forced.exit_status, 0) << forced.err;
    EXPECT_EQ(read_file(dir.file("out.qfont")), read_file(dir.file("expected.qfont")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"expected.qfont", "in.qfont", "out.qfont"}));
}

std::vector<std::string> entries_of(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The message of quilmar's fatal report: its second line.
std::string report_message(const std::string& out) {
    const size_t start = out.rfind("\nFile=\"");
    const size_t before = out.rfind('\n', start - 1);
    return out.substr(before + 1, start - before - 1);
}

TEST(Rotate, FailsWithQuilmarsMessagesAndLeavesNoOutput) {
    const struct {
        const char* fault;
        Bytes font;
    } cases[] = {
        {"no font type", {0xFF, 0xFF, 0xFF, 0xFD, 65, 0, 65, 0, 8, 0, 6, 0}},
        {"invalid header", {0xFF, 0xFF, 0xFF, 0xFE, 66, 0, 64, 0, 8, 0, 6, 0}},
        {"ends inside the header", {0xFF, 0xFF, 0xFF, 0xFE, 65, 0}},
        {"glyph does not decode",
         toolkit::assemble_font(assembly_of(FontType::FONT_BEZIER, 65, 8, 6, {{0, 1, 2, 7, 255}}),
                                0)},
        {"point outside the grid", read_file(std::string(QUILMAR_SOURCE_DIR) +
                                             "/tests/fixtures/linear-point-outside-grid.qfont")},
        // On the 8 x 6 grid, beside (0, 5), (3, 1) turns onto the origin.
        {"polygon that would close on its first turned point",
         toolkit::assemble_font(assembly_of(FontType::FONT_BEZIER_SCRAMBLED, 65, 8, 6,
                                            {{2, 3, 1, 0, 0, 1, 5, 4, 255}}),
                                0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        for (const char* turns : {"1", "3"}) {
            TempDir dir;
            write_file(dir.file("in.qfont"), c.font);
            const ToolResult quilmar = quilmar_run(dir, "in.qfont", "quilmar.qfont");
            ASSERT_EQ(quilmar.exit_status, 1);
            const ToolResult result = rotate(dir, {"--turns", turns, "in.qfont", "out.qfont"});
            EXPECT_EQ(result.err,
                      "quilmar-font: in.qfont -> out.qfont: " + report_message(quilmar.out) + "\n");
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.qfont"});
        }
    }
    TempDir dir;
    const ToolResult missing = rotate(dir, {"missing.qfont", "out.qfont"});
    EXPECT_EQ(missing.err, "quilmar-font: missing.qfont -> out.qfont: Cannot open input file (No "
                           "such file or directory)\n");
    EXPECT_EQ(missing.exit_status, 1);
}

TEST(Rotate, WarnsWhenTheInputsChecksumDoesNotAgree) {
    TempDir dir;
    write_file(dir.file("in.qfont"),
               toolkit::assemble_font(
                   assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {{1, 0, 0, 4, 0, 0}}), 99));
    const ToolResult result = rotate(dir, {"--turns", "2", "in.qfont", "out.qfont"});
    EXPECT_EQ(result.err, "quilmar-font: in.qfont: Warning : check-sums do not agree !\n");
    EXPECT_EQ(result.exit_status, 0);
}

// Each turn is a conversion of its own, with its own scan. On the 8 x 6
// grid the polygon through (7, 5) and the line to (1, 1) turn to (4, 1) and
// (0, 7) on the 6 x 8 grid, where (4, 1) then turns onto the origin: the
// first turn writes the glyph, the second refuses it.
TEST(Rotate, RefusesAGlyphAtTheTurnThatCannotWriteIt) {
    TempDir dir;
    write_file(dir.file("in.qfont"),
               toolkit::assemble_font(assembly_of(FontType::FONT_BEZIER_SCRAMBLED, 65, 8, 6,
                                                  {{2, 7, 5, 0, 0, 1, 2, 2, 255}}),
                                      0));
    const ToolResult once = rotate(dir, {"--turns", "1", "in.qfont", "once.qfont"});
    ASSERT_EQ(once.exit_status, 0) << once.err;
    const ToolResult quilmar = quilmar_run(dir, "once.qfont", "twice.qfont");
    EXPECT_EQ(quilmar.exit_status, 1);
    EXPECT_TRUE(ends_with_report(quilmar.out, "Error in the input data!")) << quilmar.out;
    for (const char* turns : {"2", "3"}) {
        SCOPED_TRACE(turns);
        const ToolResult result = rotate(dir, {"--turns", turns, "in.qfont", "out.qfont"});
        EXPECT_EQ(result.err, "quilmar-font: in.qfont -> out.qfont: Error in the input data!\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.qfont", "once.qfont"}));
    }
}

TEST(Rotate, TurnsEveryFontOfABatchPastOneThatFails) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "in");
    std::filesystem::create_directory(dir.path() / "out");
    std::vector<std::string> args = {"--turns", "2", "--out-dir", "out"};
    for (const char* name : SAMPLE_NAMES) {
        const std::string in = std::string("in/") + name + ".qfont";
        write_file(dir.file(in), read_file(sample_font(name)));
        args.push_back(in);
        if (std::string(name) == "digits-bezier") {
            write_file(dir.file("in/bad.qfont"), {0xFF, 0xFF, 0xFF, 0xFE, 1});
            args.push_back("in/bad.qfont");
        }
    }
    const ToolResult result = rotate(dir, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "quilmar-font: in/bad.qfont -> out/bad.qfont: Unexpected end of input file\n");
    for (const char* name : SAMPLE_NAMES) {
        SCOPED_TRACE(name);
        const std::string once = std::string(name) + "-1";
        const std::string twice = std::string(name) + "-2";
        ASSERT_EQ(quilmar_run(dir, std::string("in/") + name + ".qfont", once).exit_status, 0);
        ASSERT_EQ(quilmar_run(dir, once, twice).exit_status, 0);
        EXPECT_EQ(read_file(dir.file(std::string("out/") + name + ".qfont")),
                  read_file(dir.file(twice)));
    }
    EXPECT_EQ(entries_of(dir.path() / "out"),
              (std::vector<std::string>{"digits-bezier.qfont", "digits-linear.qfont",
                                        "digits-scrambled.qfont"}));
}

TEST(Rotate, AnInterruptedRunLeavesTheOutputAsItWas) {
    const Bytes font = zigzag_font(1500);
    for (const char* turns : {"1", "3"}) {
        SCOPED_TRACE(turns);
        TempDir dir;
        write_file(dir.file("in.qfont"), font);
        write_file(dir.file("out.qfont"), {'o', 'l', 'd'});
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = {"rotate", "--force", "--progress", "--turns", turns, "in.qfont", "out.qfont"};
        run.cwd = dir.path().string();
        run.wait_for = "Processing character no: ";
        // The console is no longer read from there, so the run blocks on
        // its progress and cannot end before the signal comes.
        run.stall_console = true;
        run.signal = SIGINT;
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.term_signal, SIGINT);
        EXPECT_EQ(read_file(dir.file("out.qfont")), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.qfont", "out.qfont"}));
    }
}

// The README's own batch: the directory is made when missing, parents too.
TEST(Rotate, MakesAMissingOutDir) {
    TempDir dir;
    write_file(dir.file("a.qfont"), read_file(sample_font("digits-linear")));
    const ToolResult result = rotate(dir, {"--out-dir", "turned/deep", "a.qfont"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(quilmar_run(dir, "a.qfont", "once.qfont").exit_status, 0);
    EXPECT_EQ(read_file(dir.file("turned/deep/a.qfont")), read_file(dir.file("once.qfont")));
}

// Two inputs of one file name, or one input given twice, would leave one
// output for two fonts: refused as bad usage before anything is written,
// --force or not, and no directory is made.
TEST(Rotate, RefusesOutputsThatCollideBeforeWritingAny) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    write_file(dir.file("a/x.qfont"), read_file(sample_font("digits-linear")));
    write_file(dir.file("b/x.qfont"), read_file(sample_font("digits-bezier")));
    write_file(dir.file("y.qfont"), read_file(sample_font("digits-scrambled")));
    const std::vector<std::vector<std::string>> batches = {
        {"y.qfont", "a/x.qfont", "b/x.qfont"},
        {"y.qfont", "y.qfont"},
    };
    for (const auto& inputs : batches) {
        SCOPED_TRACE(inputs[1]);
        std::vector<std::string> args = {"--force", "--out-dir", "turned"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const ToolResult result = rotate(dir, args);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.err, "quilmar-font: " + inputs[inputs.size() - 2] + " and " +
                                  inputs.back() + " would both be turned into turned/" +
                                  std::filesystem::path(inputs.back()).filename().string() +
                                  "; nothing written\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "turned"));
    }
}

// An empty --out-dir (an unset shell variable, say) is no directory: it
// must not turn the batch form into IN OUT and overwrite the second font.
TEST(Rotate, AnEmptyOutDirIsBadUsageAndWritesNothing) {
    TempDir dir;
    const Bytes second = read_file(sample_font("digits-bezier"));
    write_file(dir.file("a.qfont"), read_file(sample_font("digits-linear")));
    write_file(dir.file("b.qfont"), second);
    const ToolResult result = rotate(dir, {"--force", "--out-dir", "", "a.qfont", "b.qfont"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("--out-dir"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir.file("b.qfont")), second);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.qfont", "b.qfont"}));
}

// A signal while a later font of a batch is being turned ends the run as
// interrupted, though an earlier font is already in place: that font stays
// complete, the later one leaves no temporary file. Once the first font's
// result line is on the console, the test stops reading it, so the tool
// blocks on its progress inside the second font's scanning pass (with one
// turn its temporary output exists then; with three it is still to come).
TEST(Rotate, ASignalDuringALaterFontOfABatchEndsItAsInterrupted) {
    for (const char* turns : {"1", "3"}) {
        SCOPED_TRACE(turns);
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "od");
        write_file(dir.file("small.qfont"), read_file(sample_font("digits-linear")));
        write_file(dir.file("big.qfont"), zigzag_font(4000));
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = {"rotate",    "--progress", "--turns",     turns,
                    "--out-dir", "od",         "small.qfont", "big.qfont"};
        run.cwd = dir.path().string();
        run.wait_for = "\"od/small.qfont\" successfully generated.";
        run.stall_console = true;
        run.signal = SIGTERM;
        const ToolResult result = run_tool(run);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.term_signal, SIGTERM) << "exit status " << result.exit_status;
        EXPECT_EQ(entries_of(dir.path() / "od"), std::vector<std::string>{"small.qfont"});
        const ToolResult expected =
            rotate(dir, {"--turns", turns, "small.qfont", "expected.qfont"});
        ASSERT_EQ(expected.exit_status, 0) << expected.err;
        EXPECT_EQ(read_file(dir.file("od/small.qfont")), read_file(dir.file("expected.qfont")));
    }
}

} // namespace
} // namespace quilmar::test
