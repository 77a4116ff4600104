// End-to-end runs of the start-up: names, the input's frame, the replace
// question and what a failing run leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

// Feeds the tool small hand-made fonts, whole, damaged or cut short, and checks the exit status,
// the console text and the files left in a fresh temporary directory. This function builds the
// 12-byte header: the signature, then first and last character, width and height as 16-bit values,
// low byte first. Tests write such bytes or an empty_font into a TempDir and start the tool there
// with run_in, whose standard input answers the name prompts and the replace question. Where an
// output exists beforehand, its few bytes must come through a refused run unchanged.
Bytes header_bytes(const Signature& signature, int16_t first, int16_t last, int16_t width,
                   int16_t height) {
    Bytes bytes(signature.begin(), signature.end());
    for (int16_t field : {first, last, width, height}) {
        bytes.push_back(static_cast<uint8_t>(field));
        // The cast to unsigned comes before the shift, so a negative value gives its two's
        // complement bytes: -3 is FFFD and is stored as FD FF.
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(field) >> 8));
    }
    return bytes;
}

ToolResult run_in(const TempDir& dir, std::vector<std::string> args, std::string stdin_text = "") {
    ToolRun run;
    run.args = std::move(args);
    run.stdin_text = std::move(stdin_text);
    run.cwd = dir.path().string();
    return run_tool(run);
}

TEST(StartUp, PromptsForBothNamesBeforeOpeningAnything) {
    TempDir dir;
    const ToolResult result = run_in(dir, {}, "missing.font\nout.font\n");
    EXPECT_EQ(result.exit_status, 1);
    // Standard input is not echoed, so the two prompts stand on one line. Both come before the
    // report although the input is missing: neither file is tried until both names are known.
    EXPECT_EQ(result.out.rfind("Input  font name ? Output font name ? \n", 0), 0u) << result.out;
    EXPECT_TRUE(ends_with_report(result.out, "Cannot open input file")) << result.out;
    EXPECT_TRUE(dir.entries().empty());
}

TEST(StartUp, OneArgumentAsksOnlyForTheOutput) {
    TempDir dir;
    write_file(dir.file("in.font"), empty_font(FontType::FONT_LINEAR, 10, 20));
    const ToolResult result = run_in(dir, {"in.font"}, "out.font\n");
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "Output font name ? " +
                              successful_run("in.font", "out.font", FontType::FONT_LINEAR, 1, 0));
}

TEST(StartUp, FurtherArgumentsAreIgnored) {
    TempDir dir;
    write_file(dir.file("in.font"), empty_font(FontType::FONT_BEZIER, 10, 20));
    const ToolResult result = run_in(dir, {"in.font", "out.font", "extra", "more"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, successful_run("in.font", "out.font", FontType::FONT_BEZIER, 1, 0));
}

TEST(StartUp, EndOfInputAtAPromptGivesAnEmptyName) {
    TempDir dir;
    write_file(dir.file("in.font"), empty_font(FontType::FONT_LINEAR, 10, 20));
    // The input font is valid, so the failure can only come from the output name, which is empty
    // because standard input ends at once.
    const ToolResult result = run_in(dir, {"in.font"}, "");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(result.out, "Cannot open output file!")) << result.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.font"});
}

TEST(StartUp, LongNamesAreKeptWhole) {
    TempDir dir;
    // 200 characters stay below the 255 that common file systems allow for a name, so a shortened
    // name in the listing would be the tool's doing.
    const std::string long_name(200, 'n');
    write_file(dir.file("in.font"), empty_font(FontType::FONT_LINEAR, 10, 20));
    const ToolResult result = run_in(dir, {"in.font"}, long_name + "\n");
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", long_name}));
}

TEST(StartUp, SummaryNamesTheFontType) {
    for (FontType type :
         {FontType::FONT_LINEAR, FontType::FONT_BEZIER, FontType::FONT_BEZIER_SCRAMBLED}) {
        TempDir dir;
        write_file(dir.file("in.font"), empty_font(type, 100, 60));
        const ToolResult result = run_in(dir, {"in.font", "out.font"});
        EXPECT_EQ(result.exit_status, 0) << result.out;
        // The range 1 to 0 holds no glyphs: last is first - 1, the smallest value the header may
        // have.
        EXPECT_EQ(result.out, successful_run("in.font", "out.font", type, 1, 0));
        // Same type and character range, grid exchanged, a single end entry
        // equal to the file's length and an empty code tree.
        Bytes expected = header_bytes(signature_of(type), 1, 0, 60, 100);
        expected.insert(expected.end(), {20, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(read_file(dir.file("out.font")), expected);
    }
}

TEST(StartUp, RefusesBadSignaturesBeforeAnyOutputExists) {
    // The first input is wrong in its last byte only, and the second is the linear signature FF FF
    // FF FE in reverse order. The last two are too short for a signature and are reported as a bad
    // font type, not as an unexpected end of the file.
    const std::vector<Bytes> inputs = {
        {0xFF, 0xFF, 0xFF, 0xFD, 1, 0, 0, 0, 10, 0, 10, 0},
        {0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 10, 0, 10, 0},
        {0xFF, 0xFF, 0xFF},
        {},
    };
    for (const Bytes& input : inputs) {
        TempDir dir;
        write_file(dir.file("in.font"), input);
        const ToolResult result = run_in(dir, {"in.font", "out.font"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out.rfind("\nInvalid font type.\n", 0), 0u) << result.out;
        EXPECT_TRUE(ends_with_report(result.out, "Invalid font type.")) << result.out;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.font"});
    }
}

TEST(StartUp, RefusesInvalidHeadersBeforeTheQuestion) {
    struct Case {
        int16_t first, last, width, height;
    };
    const Case cases[] = {
        {10, 8, 20, 20}, // last_char below first_char - 1
        {1, 0, 0, 20},   // empty grid
        {1, 0, 20, -3},  // negative grid
        {1, 0, 257, 20}, // wider than one byte per coordinate
        {1, 0, 20, 257},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Bytes input = header_bytes(SIGNATURE_LINEAR, c.first, c.last, c.width, c.height);
        // The zeros behind the header make sure that the header is what gets refused, not a file
        // that ends too early.
        input.resize(input.size() + 64, 0);
        write_file(dir.file("in.font"), input);
        write_file(dir.file("out.font"), {1, 2, 3});
        // The y is there in case the question is asked; its text would then come first on the
        // console and break the prefix check below.
        const ToolResult result = run_in(dir, {"in.font", "out.font"}, "y");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out.rfind("\nInvalid font header.\n", 0), 0u) << result.out;
        EXPECT_EQ(read_file(dir.file("out.font")), (Bytes{1, 2, 3}));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

TEST(StartUp, AcceptsTheLargestAndSmallestGrid) {
    TempDir dir;
    write_file(dir.file("in.font"), empty_font(FontType::FONT_LINEAR, 256, 1));
    const ToolResult result = run_in(dir, {"in.font", "out.font"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    // The width of 256 went in as 00 01 and the height of 1 as 01 00. The output holds them
    // exchanged, 01 00 00 01, so the limit of 256 applies to the height as well.
    EXPECT_EQ(read_file(dir.file("out.font")),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 1, 0, 0, 0, 1, 0, 0, 1, 20, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StartUp, TruncatedFramesEndTheRunAndLeaveNothing) {
    // Two glyphs: three offset entries, then a code tree of two nodes.
    Bytes frame = header_bytes(SIGNATURE_LINEAR, 65, 66, 10, 10);
    // Characters 65 to 66 are two glyphs, and one more entry marks the end: 12 bytes, up to byte
    // 24.
    for (int i = 0; i < 3; ++i) {
        frame.insert(frame.end(), {40, 0, 0, 0});
    }
    // Four bytes give the number of nodes and each node takes four more, so the whole frame is 24
    // + 4 + 2 * 4 = 36 bytes.
    frame.insert(frame.end(), {2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 0, 0});
    // Each part is cut inside or right before it: 6 and 11 in the header, 12 before the offsets,
    // 23 in the last offset, 24 before the node count, 27 in it, 28 before the nodes and 35 one
    // byte short of the end. No cut is below 4, since a broken signature gets another report.
    const size_t cuts[] = {6, 11, 12, 23, 24, 27, 28, 35};
    for (size_t cut : cuts) {
        TempDir dir;
        write_file(dir.file("in.font"), Bytes(frame.begin(), frame.begin() + cut));
        write_file(dir.file("out.font"), {9, 9});
        const ToolResult result = run_in(dir, {"in.font", "out.font"}, "y");
        EXPECT_EQ(result.exit_status, 1) << "cut at " << cut;
        EXPECT_TRUE(ends_with_report(result.out, "Unexpected end of input file"))
            << "cut at " << cut << ": " << result.out;
        EXPECT_EQ(read_file(dir.file("out.font")), (Bytes{9, 9}));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

TEST(StartUp, InputThatIsADirectoryCannotBeOpened) {
    TempDir dir;
    // On Linux a directory can be opened for reading and only the reads fail, so a successful open
    // alone does not show that the input is usable.
    std::filesystem::create_directory(dir.path() / "fonts");
    const ToolResult result = run_in(dir, {"fonts", "out.font"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(result.out, "Cannot open input file")) << result.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fonts"});
}

TEST(StartUp, ALoneHelpOrVersionOptionAnswersAndTouchesNothing) {
    for (const char* option : {"-h", "--help", "--version"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        const ToolResult result = run_in(dir, {option});
        EXPECT_EQ(result.exit_status, 0);
        const std::string first_line = result.out.substr(0, result.out.find('\n'));
        // Only the first line is compared, which leaves the rest of the help text free to change.
        // The option is made a string because == on two char pointers would compare addresses.
        EXPECT_EQ(first_line, std::string(option) == "--version"
                                  ? "quilmar " QUILMAR_VERSION
                                  : "Usage: quilmar [INPUT [OUTPUT]]");
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(StartUp, OptionsAmongOtherArgumentsAndPathsToThemAreFileNames) {
    TempDir dir;
    // The file really has the name of an option. With ./ in front it is opened as a font, even
    // though --help alone would print the usage.
    write_file(dir.file("--help"), empty_font(FontType::FONT_LINEAR, 10, 20));
    const ToolResult named = run_in(dir, {"./--help", "out.font"});
    EXPECT_EQ(named.exit_status, 0) << named.out;
    EXPECT_EQ(named.out, successful_run("./--help", "out.font", FontType::FONT_LINEAR, 1, 0));

    // With a second argument --version is an input name, and no such file was made, so the run
    // must fail instead of printing the version.
    const ToolResult pair = run_in(dir, {"--version", "other.font"});
    EXPECT_EQ(pair.exit_status, 1);
    EXPECT_TRUE(ends_with_report(pair.out, "Cannot open input file")) << pair.out;
}

} // namespace
} // namespace quilmar::test
