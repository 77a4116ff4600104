// Runs that end in the middle of a large font, by a signal, by a write
// that fails or by an input that changes under them: the temporary output
// goes away with them and an existing output stays byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {

using toolkit::Bytes;
using toolkit::FontView;
namespace {

const Bytes OLD_OUTPUT = {'o', 'l', 'd', ' ', 'f', 'o', 'n', 't'};

struct Workspace {
    TempDir dir;
    explicit Workspace(const Bytes& font,
                       const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : dir(parent) {
        write_file(dir.file("in.font"), font);
        write_file(dir.file("out.font"), OLD_OUTPUT);
    }
    // Replaces out.font: the answer to the replace question comes from
    // standard input, as the run has no controlling terminal.
    ToolRun run() const {
        return ToolRun{.args = {"in.font", "out.font"},
                       .stdin_text = std::string(1, 'y'),
                       .cwd = dir.path().string()};
    }
    void expect_old_output_alone() const {
        EXPECT_EQ(read_file(dir.file("out.font")), OLD_OUTPUT);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
};

constexpr int STALL_GLYPHS = 4000;

// Once the pass title is on the console, the test stops reading it: the
// tool fills its one-page console pipe and then blocks writing progress a
// few hundred glyphs into the pass, and only then the signal is sent. The
// tool is certainly in that pass, however fast it is: the console never
// shows the pass's last glyph, nor the next pass. In the writing pass,
// glyph data is already on disk.
void expect_stopped_in_pass(const std::string& out, const char* during) {
    const std::string last_glyph = std::to_string(STALL_GLYPHS - 1) + "\b\b\b\b";
    EXPECT_NE(out.find(during), std::string::npos);
    EXPECT_EQ(out.find(last_glyph, out.find(during)), std::string::npos);
    if (std::string(during).find("Scanning") != std::string::npos) {
        EXPECT_EQ(out.find("Processing"), std::string::npos);
    }
}

TEST(Interruption, SignalInEitherPassRemovesTheTemporaryOutput) {
    const Bytes font = zigzag_font(STALL_GLYPHS);
    struct Case {
        int signal;
        const char* during;
    };
    const Case cases[] = {
        {SIGINT, "Processing character no: "},
        {SIGTERM, "Processing character no: "},
        {SIGHUP, "Processing character no: "},
        {SIGHUP, "Scanning character no: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after \"" + c.during + "\"");
        Workspace ws(font);
        ToolRun run = ws.run();
        run.wait_for = c.during;
        run.stall_console = true;
        run.signal = c.signal;
        const ToolResult result = run_tool(run);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.term_signal, c.signal) << "exit status " << result.exit_status;
        expect_stopped_in_pass(result.out, c.during);
        ws.expect_old_output_alone();
    }
}

// A console pipe whose reader quits ends the run like an interrupt.
TEST(Interruption, ClosedConsoleRemovesTheTemporaryOutput) {
    Workspace ws(zigzag_font(STALL_GLYPHS));
    ToolRun run = ws.run();
    run.wait_for = "Processing character no: ";
    run.stall_console = true;
    run.close_output = true;
    const ToolResult result = run_tool(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, SIGPIPE) << "exit status " << result.exit_status;
    expect_stopped_in_pass(result.out, "Processing character no: ");
    ws.expect_old_output_alone();
}

// The limit lies behind the frame of the new font, so the header, offset
// table and tree are written and a later write of glyph data fails: in the
// middle of the writing pass, or with the last block that only the close
// writes out.
struct TurnedSizes {
    size_t frame_size = 0; // up to the first glyph
    size_t full_size = 0;
};

TurnedSizes turned_sizes(const Bytes& font) {
    TempDir dir;
    write_file(dir.file("in.font"), font);
    ToolRun run;
    run.args = {"in.font", "out.font"};
    run.cwd = dir.path().string();
    EXPECT_EQ(run_tool(run).exit_status, 0);
    const FontView out(read_file(dir.file("out.font")));
    return {out.offsets.front(), out.file_size()};
}

TEST(Interruption, WriteFailureInTheGlyphDataRemovesTheTemporaryOutput) {
    const Bytes font = zigzag_font(200);
    const auto [frame_size, full_size] = turned_sizes(font);
    ASSERT_GT(full_size - frame_size, 3u * 20480) << "glyph data must span several blocks";
    for (const size_t limit : {frame_size + 1, (frame_size + full_size) / 2, full_size - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(full_size));
        Workspace ws(font);
        ToolRun run = ws.run();
        run.file_size_limit = static_cast<long>(limit);
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(ends_with_report(result.out, "Cannot write output file!")) << result.out;
        ws.expect_old_output_alone();
    }
}

// The same on a font large enough for threads, where the batches are
// written on a thread of their own while the glyphs behind them are taken:
// on any number of processors the run ends exactly where it ends alone,
// console and all, at the end of the batch whose write failed. The blocks
// of an output on a disk are gathered into large writes, and those of one
// held in memory written as they come: the run stops at the same glyph.
TEST(Interruption, WriteFailureWithThreadsEndsWhereItEndsAlone) {
    const Bytes font = zigzag_font(8000);
    ASSERT_GT(font.size(), 4u * 1024 * 1024) << "too little for a thread on most processors";
    const auto [frame_size, full_size] = turned_sizes(font);
    const std::filesystem::path in_memory = "/dev/shm";
    std::vector<int> runs = {1, 2, 0};
    if (std::filesystem::is_directory(in_memory)) {
        runs.insert(runs.begin(), -1); // one processor, the output held in memory
    }
    for (const size_t limit : {frame_size + 1, (frame_size + full_size) / 3, full_size - 1}) {
        std::string alone;
        for (const int processors : runs) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", processors " +
                         std::to_string(processors));
            Workspace ws(font, processors < 0 ? in_memory : std::filesystem::temp_directory_path());
            ToolRun run = ws.run();
            run.file_size_limit = static_cast<long>(limit);
            run.processors = processors < 0 ? 1 : processors;
            const ToolResult result = run_tool(run);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_TRUE(ends_with_report(result.out, "Cannot write output file!"))
                << result.out.substr(result.out.size() - std::min<size_t>(result.out.size(), 200));
            ws.expect_old_output_alone();
            if (alone.empty()) {
                alone = result.out;
            } else {
                EXPECT_TRUE(result.out == alone) << "the console differs from the run alone";
            }
        }
    }
}

// Glyph 0 is overwritten while the tool is blocked in the scanning pass,
// with a glyph of the same length and the same bytes in another order: its
// first two lines swap their steps, so its points stay in the grid and
// every byte still has a code in the tree built from the scanned counts.
// Written out, the font would carry the scanned code and checksum with the
// new glyph: the conversion of neither file.
TEST(Interruption, GlyphChangedBetweenThePassesEndsTheRunUnwritten) {
    const Bytes font = zigzag_font(STALL_GLYPHS);
    Workspace ws(font);
    const uint32_t glyph_0 = FontView(font).offsets[0];
    Bytes changed = font;
    // Glyph 0: OP_MOVE 0 0, OP_LINE 7 3, OP_LINE 193 117, ...
    ASSERT_EQ(changed[glyph_0 + 4], 7);
    ASSERT_EQ(changed[glyph_0 + 7], 193);
    std::swap_ranges(changed.begin() + glyph_0 + 4, changed.begin() + glyph_0 + 6,
                     changed.begin() + glyph_0 + 7);
    ASSERT_NE(changed, font);

    ToolRun run = ws.run();
    run.wait_for = "Scanning character no: ";
    run.stall_console = true;
    run.when_stalled = [&] { write_file(ws.dir.file("in.font"), changed); };
    const ToolResult result = run_tool(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("Processing character no: "), std::string::npos);
    EXPECT_TRUE(ends_with_report(result.out, "Error in the input data!"))
        << result.out.substr(result.out.size() > 200 ? result.out.size() - 200 : 0);
    EXPECT_EQ(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
    EXPECT_EQ(ws.dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

} // namespace
} // namespace quilmar::test
