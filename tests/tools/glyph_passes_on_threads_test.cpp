// The passes of quilmar-font over every glyph of a font share the glyphs
// out among the processors; what they print and write is the same, byte
// for byte, as on one processor, and a fault is met in glyph order: the
// first bad glyph is the one reported.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "format/font_file.hpp"
#include "format/little_endian.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

// Many batches of glyphs on any number of processors.
constexpr int GLYPHS = 3000;

ToolResult font_tool_on(const TempDir& dir, int processors, std::vector<std::string> args) {
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = std::move(args);
    run.cwd = dir.path().string();
    run.processors = processors;
    return run_tool(run);
}

// The zigzag font with faults far apart: glyph 700 begins with an unknown
// command, glyph 1900 moves to x 250 on its grid 200 wide, glyph 2500's
// coded length is over 16384, so that glyph 2501's offsets run backwards.
Bytes damaged_font() {
    Bytes font = zigzag_font(GLYPHS);
    const toolkit::FontView view(font);
    font[view.offsets[700]] = 0x77;
    font[view.offsets[1900] + 1] = 250;
    store_le32(&font[OFFSET_TABLE_START + 4 * 2501], view.offsets[2500] + 16385);
    return font;
}

Bytes zigzag_text() {
    TempDir dir;
    write_file(dir.file("in.qfont"), zigzag_font(GLYPHS));
    EXPECT_EQ(font_tool_on(dir, 0, {"decompile", "in.qfont", "-o", "in.txt"}).exit_status, 0);
    return read_file(dir.file("in.txt"));
}

// The zigzag font's text with faults far apart: glyph 1500's record is
// too long for a font, glyph 1501 holds a word that is no command, glyph
// 2800 a point off its grid.
// Adds `lines` to the end of the lines of the glyph before `glyph_line`.
void insert_before(std::string& text, const std::string& glyph_line, const std::string& lines) {
    const size_t at = text.find(glyph_line);
    ASSERT_NE(at, std::string::npos) << glyph_line;
    text.insert(at, lines);
}

// Lines that make a glyph's record longer than a font holds.
std::string too_many_lines() {
    std::string lines;
    for (int i = 0; i < 6000; ++i) {
        lines += i % 2 == 0 ? "\n  line (10, 10)" : "\n  line (20, 20)";
    }
    return lines;
}

Bytes damaged_text() {
    const Bytes bytes = zigzag_text();
    std::string text(bytes.begin(), bytes.end());
    insert_before(text, "\nglyph 2801", "\n  line (7, 300)");
    insert_before(text, "\nglyph 1502", "\n  bogus");
    insert_before(text, "\nglyph 1501", too_many_lines());
    return Bytes(text.begin(), text.end());
}

struct Job {
    const char* what;
    std::vector<std::string> args;
    int exit_status;
    const char* output; // a file the job writes, if any
};

// The files the jobs read, by name.
using Inputs = std::vector<std::pair<std::string, Bytes>>;

void expect_the_same_on_one_processor_and_on_all(const Inputs& inputs, const Job& job) {
    SCOPED_TRACE(job.what);
    std::string outputs[2];
    ToolResult results[2];
    for (int processors : {1, 0}) {
        TempDir dir;
        for (const auto& [name, bytes] : inputs) {
            write_file(dir.file(name), bytes);
        }
        ToolResult& result = results[processors == 0];
        result = font_tool_on(dir, processors, job.args);
        EXPECT_EQ(result.exit_status, job.exit_status) << result.err;
        if (job.output != nullptr) {
            const Bytes bytes = read_file(dir.file(job.output));
            outputs[processors == 0].assign(bytes.begin(), bytes.end());
        }
    }
    EXPECT_TRUE(results[0].out == results[1].out) << "standard output differs";
    EXPECT_EQ(results[0].err, results[1].err);
    EXPECT_TRUE(outputs[0] == outputs[1]) << "the output file differs";
    EXPECT_FALSE(results[0].out.empty() && results[0].err.empty() && outputs[0].empty());
}

TEST(GlyphPassesOnThreads, ASoundFontComesOutAsOnOneProcessor) {
    const Inputs inputs = {{"in.qfont", zigzag_font(GLYPHS)}, {"in.txt", zigzag_text()}};
    const Job jobs[] = {
        {"info", {"info", "in.qfont"}, 0, nullptr},
        {"show", {"show", "in.qfont"}, 0, nullptr},
        // Its tree stores no checksum: the one problem found.
        {"check", {"check", "in.qfont"}, 1, nullptr},
        {"decompile to a file", {"decompile", "in.qfont", "-o", "out.txt"}, 0, "out.txt"},
        {"decompile to standard output", {"decompile", "in.qfont"}, 0, nullptr},
        {"compile", {"compile", "in.txt", "-o", "out.qfont"}, 0, "out.qfont"},
        {"compile to standard output", {"compile", "in.txt", "-o", "-"}, 0, nullptr},
    };
    for (const Job& job : jobs) {
        expect_the_same_on_one_processor_and_on_all(inputs, job);
    }
}

TEST(GlyphPassesOnThreads, ADamagedFontIsReportedAsOnOneProcessor) {
    const Inputs inputs = {{"in.qfont", damaged_font()}, {"in.txt", damaged_text()}};
    const Job jobs[] = {
        {"info", {"info", "in.qfont"}, 1, nullptr},
        {"show", {"show", "in.qfont"}, 1, nullptr},
        {"show of some glyphs", {"show", "in.qfont", "2600-2999,0-1000"}, 1, nullptr},
        {"check", {"check", "in.qfont"}, 1, nullptr},
        {"check --json", {"check", "--json", "in.qfont"}, 1, nullptr},
        {"decompile", {"decompile", "in.qfont"}, 1, nullptr},
        {"compile", {"compile", "in.txt", "-o", "out.qfont"}, 1, nullptr},
    };
    for (const Job& job : jobs) {
        expect_the_same_on_one_processor_and_on_all(inputs, job);
    }
}

// show writes each glyph's report over one that an earlier glyph left in
// its place: the last glyph, whose bytes run past the end of the file, is
// still the one fault, behind thousands of sound glyphs, on any number of
// processors.
TEST(GlyphPassesOnThreads, ShowFindsALateGlyphWhoseBytesAreNotFound) {
    Bytes font = zigzag_font(GLYPHS);
    store_le32(&font[OFFSET_TABLE_START + 4 * GLYPHS], static_cast<uint32_t>(font.size() + 1));
    const Job job = {"show", {"show", "in.qfont"}, 1, nullptr};
    expect_the_same_on_one_processor_and_on_all({{"in.qfont", font}}, job);
}

// Every glyph's problem, in glyph order, whatever thread found it.
TEST(GlyphPassesOnThreads, CheckListsTheProblemsInGlyphOrder) {
    TempDir dir;
    write_file(dir.file("in.qfont"), damaged_font());
    const ToolResult result = font_tool_on(dir, 0, {"check", "in.qfont"});
    EXPECT_EQ(result.exit_status, 1);
    const std::string& out = result.out;
    const std::pair<const char*, const char*> problems[] = {
        {"glyph 700 ", ": it does not decode: unknown command 119 at symbol 1\n"},
        {"glyph 1900 ", ": 1 point outside the 200 x 120 grid, the first (250, 100)\n"},
        {"glyph 2500 ", ": its coded length, 16385 bytes, is over 16384\n"},
        {"glyph 2501 ", ": its offsets are not back to back"},
        {"in.qfont", ": 4 problems\n"},
    };
    size_t at = 0;
    for (const auto& [glyph, text] : problems) {
        at = out.find(glyph, at);
        ASSERT_NE(at, std::string::npos) << glyph << "\n" << out;
        at = out.find(text, at);
        ASSERT_NE(at, std::string::npos) << text << "\n" << out;
    }
}

// The first glyph that does not decompile is the one named, though later
// ones are decoded at the same time.
TEST(GlyphPassesOnThreads, DecompileNamesTheFirstBadGlyph) {
    TempDir dir;
    write_file(dir.file("in.qfont"), damaged_font());
    const ToolResult result = font_tool_on(dir, 0, {"decompile", "in.qfont", "-o", "in.txt"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err.rfind("quilmar-font: in.qfont: glyph 700 ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(" does not decode (quilmar-font check lists every problem)\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.qfont"});
}

// The first fault of the text is the one named, though the lines of later
// glyphs are taken from the text before a glyph is read and made.
TEST(GlyphPassesOnThreads, CompileNamesTheFirstFault) {
    struct Case {
        const char* fault;
        std::function<void(std::string&)> edit;
        const char* error;
    };
    const Case cases[] = {
        {"a record too long, then a word that is no command in the next glyph",
         [](std::string& text) {
             insert_before(text, "\nglyph 1502", "\n  bogus");
             insert_before(text, "\nglyph 1501", too_many_lines());
         },
         ": expected a glyph whose decoded record fits 16384 bytes, found glyph 1500 with "},
        {"a record too long, then the wrong code on the glyph line that ends it",
         [](std::string& text) {
             insert_before(text, "\nglyph 1501", too_many_lines());
             text.replace(text.find("\nglyph 1501") + 7, 4, "1502");
         },
         ": expected glyph 1501 (every character in order), found glyph 1502\n"},
        {"a word that is no command, then a NUL byte in the same glyph",
         [](std::string& text) {
             insert_before(text, "\nglyph 1501", "\n  bogus");
             insert_before(text, "\nglyph 1501", std::string("\n  mark\n  x\0", 12));
         },
         ": expected \"glyph\" or a command of the bezier type (move, line, curve or mark), "
         "found \"bogus\"\n"},
        {"a word that is no command in the last glyph of a text cut short",
         [](std::string& text) {
             text.resize(text.find("\nglyph 2000"));
             text += "\n  bogus\n";
         },
         "found \"bogus\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const Bytes bytes = zigzag_text();
        std::string text(bytes.begin(), bytes.end());
        c.edit(text);
        std::string errors[2];
        for (int processors : {1, 0}) {
            TempDir dir;
            write_file(dir.file("in.txt"), Bytes(text.begin(), text.end()));
            const ToolResult result =
                font_tool_on(dir, processors, {"compile", "in.txt", "-o", "out.qfont"});
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
            errors[processors == 0] = result.err;
        }
        EXPECT_EQ(errors[1].rfind("quilmar-font: in.txt:", 0), 0u) << errors[1];
        EXPECT_NE(errors[1].find(c.error), std::string::npos) << errors[1];
        EXPECT_EQ(errors[0], errors[1]);
    }
}

} // namespace
} // namespace quilmar::test
