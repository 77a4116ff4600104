// The rename of the finished font is the commit: the exit status is 0
// exactly when the new font is in place, and 1 or death by a signal exactly
// when the output is unchanged. Everything printed before the commit reaches
// the console before it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <linux/magic.h>
#include <optional>
#include <sys/vfs.h>

#include "support/assembly.hpp"
#include "support/console_text.hpp"
#include "support/held_console.hpp"
#include "support/run_tool.hpp"
#include "support/shell_run.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "support/turned_twin.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

const Bytes OLD_OUTPUT = {'o', 'l', 'd'};

// Linear glyphs of the single point (0, 4) on a grid 8 wide and 6 high,
// codes from 0 on.
Bytes point_font(int glyph_count) {
    const std::vector<Bytes> streams(static_cast<size_t>(glyph_count), Bytes{1, 0, 0, 4, 0, 0});
    uint32_t checksum = 0;
    toolkit::record_checksum(GlyphFormat{FontType::FONT_LINEAR, 8, 6}, streams, checksum);
    return toolkit::assemble_font(assembly_of(FontType::FONT_LINEAR, 0, 8, 6, streams), checksum);
}

bool held_in_memory(const std::filesystem::path& directory) {
    struct statfs info {};
    return statfs(directory.c_str(), &info) == 0 &&
           (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// A directory on a file system held in memory, or one on a disk, among
// the usual places; none where the system has no such place.
std::optional<std::filesystem::path> directory_held_in_memory(bool in_memory) {
    for (const std::filesystem::path& place :
         {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path(),
          std::filesystem::current_path()}) {
        std::error_code error;
        if (std::filesystem::is_directory(place, error) && held_in_memory(place) == in_memory) {
            return place;
        }
    }
    return std::nullopt;
}

std::string success_line(const std::string& output_name) {
    return "File \"" + output_name + "\" successfully generated.           \n";
}

TEST(CommitAndExitStatus, ConsoleThatFailsBeforeTheCommitLeavesTheOutput) {
    TempDir dir;
    write_file(dir.file("in.font"), point_font(3));
    write_file(dir.file("out.font"), OLD_OUTPUT);
    ToolRun run = shell_run(dir.path().string(), "exec \"$0\" in.font out.font >/dev/full");
    run.stdin_text =
        std::string(1, 'y'); // one literal character trips a false -Wrestrict in g++ 12 -O3
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(dir.file("out.font")), OLD_OUTPUT);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

// As in `quilmar in.font out.font | true`: the console is gone before the
// first byte reaches it, which happens before the commit.
TEST(CommitAndExitStatus, ConsoleGoneBeforeTheRunLeavesNoOutput) {
    TempDir dir;
    write_file(dir.file("in.font"), point_font(3));
    HeldConsole tool({"in.font", "out.font"}, dir.path().string(), "/dev/null",
                     HeldConsole::Reader::GONE_FROM_THE_START);
    const ToolResult result = tool.finish();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, SIGPIPE) << "exit status " << result.exit_status;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font"}));
}

// The console before the commit just fits into the one-page pipe, which is
// never read, so the success line waits on the full pipe after the commit.
// A signal or a reader that goes away then still ends the run with status 0.
TEST(CommitAndExitStatus, SignalAfterTheCommitEndsWithSuccess) {
    const std::string line = success_line("out.font");
    int glyph_count = 1;
    std::string before_commit;
    for (;; ++glyph_count) {
        const std::string full =
            successful_run("in.font", "out.font", FontType::FONT_LINEAR, 0, glyph_count - 1);
        before_commit = full.substr(0, full.size() - line.size());
        if (before_commit.size() + line.size() > 4096) {
            break;
        }
    }
    const Bytes font = point_font(glyph_count);
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDir dir;
        write_file(dir.file("in.font"), font);
        HeldConsole tool({"in.font", "out.font"}, dir.path().string());
        ASSERT_EQ(tool.capacity(), 4096u);
        ASSERT_LE(before_commit.size(), tool.capacity());
        ASSERT_TRUE(tool.wait_until([&] { return std::filesystem::exists(dir.file("out.font")); }));
        if (signal_number == SIGPIPE) {
            tool.close_console();
        } else {
            tool.send(signal_number);
            EXPECT_TRUE(tool.wait_for_exit());
        }
        const ToolResult result = tool.finish();
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0) << "signal " << result.term_signal;
        if (signal_number != SIGPIPE) {
            EXPECT_EQ(result.out, before_commit);
        }
        expect_turned_twin(FontView(font), FontView(read_file(dir.file("out.font"))));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

// A run of many threads whose output lies in memory commits with its
// threads asleep and ends the process at once; one whose output goes to a
// disk gives its threads back while the output is synced. Either way the
// whole console reaches a pipe, the font is in place and no temporary file
// is left.
TEST(CommitAndExitStatus, RunOfManyThreadsEndsAlikeInMemoryAndOnADisk) {
    const Bytes font = zigzag_font(4000);
    for (const bool in_memory : {true, false}) {
        const std::optional<std::filesystem::path> place = directory_held_in_memory(in_memory);
        if (!place) {
            GTEST_SKIP() << "no directory " << (in_memory ? "in memory" : "on a disk");
        }
        for (const int processors : {2, 0}) {
            SCOPED_TRACE(place->string() + ", processors " + std::to_string(processors));
            TempDir dir(*place);
            ToolRun run = conversion_in(dir, font);
            run.processors = processors;
            const ToolResult result = run_tool(run);
            EXPECT_EQ(result.exit_status, 0);
            // The font stores no checksum, hence the warning.
            EXPECT_TRUE(result.out ==
                        successful_run("in.font", "out.font", FontType::FONT_BEZIER, 0, 3999, true))
                << "the console differs";
            expect_turned_twin(FontView(font), FontView(read_file(dir.file("out.font"))));
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
        }
    }
}

} // namespace
} // namespace quilmar::test
