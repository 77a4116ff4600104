// What the tool asks of the system around the commit, as strace sees it:
// the temporary file is opened once, at its creation, synced before it is
// renamed onto the output, and the directory is synced after the rename.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/output_file.hpp"

#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

constexpr const char* STRACE = "/usr/bin/strace";

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The index of the first line from `from` on that holds every one of
// `parts`, or the number of lines.
size_t find_line(const std::vector<std::string>& lines, size_t from,
                 const std::vector<std::string>& parts) {
    for (size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& part : parts) {
            all = all && lines[i].find(part) != std::string::npos;
        }
        if (all) {
            return i;
        }
    }
    return lines.size();
}

// The line where the call `name` begun on line `call` returns: the same
// line, or, where another thread's call came in between, the line of the
// same thread (the same process number in front) that resumes it.
size_t returned_at(const std::vector<std::string>& lines, size_t call, const std::string& name) {
    if (call >= lines.size() || lines[call].find("<unfinished ...>") == std::string::npos) {
        return call;
    }
    const std::string thread = lines[call].substr(0, lines[call].find(name + "("));
    const std::string resumed = thread + "<... " + name + " resumed>";
    for (size_t i = call + 1; i < lines.size(); ++i) {
        if (lines[i].rfind(resumed, 0) == 0) {
            return i;
        }
    }
    return lines.size();
}

struct CommitTrace {
    std::string untraceable; // why strace could not run, empty when it did
    std::vector<std::string> lines;
    std::string temporary; // the temporary file's name, ".quilmar-XXXXXX"
    size_t created = 0;    // the line that creates it
};

// Converts `font` into an existing out.font under strace and returns the
// calls that touch files.
CommitTrace trace_conversion(const TempDir& dir, const toolkit::Bytes& font) {
    write_file(dir.file("in.font"), font);
    write_file(dir.file("out.font"), {'o', 'l', 'd'});
    const std::string log = dir.file("trace.log");
    ToolRun run;
    run.program = STRACE;
    run.args = {
        "-f",
        "-y",
        "-o",
        log,
        "-e",
        "trace=open,openat,fsync,fdatasync,sync_file_range,rename,renameat,renameat2,pwritev",
        "-e",
        "abbrev=all",
        QUILMAR_EXE,
        "in.font",
        "out.font"};
    run.cwd = dir.path().string();
    run.stdin_text = "y";
    // The leak checker of a sanitizer build cannot work under a tracer.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           ((asan_options != nullptr ? std::string(asan_options) + ":" : "") + "detect_leaks=0")
               .c_str(),
           1);
    const ToolResult result = run_tool(run);
    CommitTrace trace;
    if (result.exit_status != 0 && result.err.find("ptrace") != std::string::npos) {
        trace.untraceable = "tracing is not allowed here: " + result.err;
        return trace;
    }
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    trace.lines = lines_of(log);
    trace.created = find_line(trace.lines, 0, {"\"./.quilmar-", "O_CREAT"});
    if (trace.created < trace.lines.size()) {
        const size_t name_start = trace.lines[trace.created].find(".quilmar-");
        trace.temporary =
            trace.lines[trace.created].substr(name_start, std::string(".quilmar-XXXXXX").size());
    }
    return trace;
}

TEST(DurableCommit, TemporaryFileIsSyncedBeforeTheRenameAndNeverOpenedAgain) {
    if (access(STRACE, X_OK) != 0) {
        GTEST_SKIP() << "needs strace";
    }
    TempDir dir;
    const CommitTrace trace = trace_conversion(dir, empty_font());
    if (!trace.untraceable.empty()) {
        GTEST_SKIP() << trace.untraceable;
    }
    const std::vector<std::string>& lines = trace.lines;
    ASSERT_LT(trace.created, lines.size()) << "no temporary file created";
    const size_t synced = find_line(lines, trace.created, {"fsync(", trace.temporary + ">"});
    const size_t renamed =
        find_line(lines, trace.created, {"rename", trace.temporary, "\"out.font\""});
    const size_t directory_synced = find_line(
        lines, renamed, {"fsync(", std::string("<").append(dir.path().string()).append(">")});
    EXPECT_LT(synced, renamed) << "the temporary file must reach the disk before the rename";
    EXPECT_LT(renamed, lines.size());
    EXPECT_LT(directory_synced, lines.size()) << "the directory must be synced after the rename";
    EXPECT_EQ(find_line(lines, trace.created + 1, {"open", trace.temporary}), lines.size())
        << "the temporary file was opened again by its name";
}

// The offset where the write-out on `line` begins: the number after the
// descriptor, as in `sync_file_range(5</dir/name>, 12016, 0, ...)`.
uint64_t write_out_start(const std::string& line) {
    const size_t descriptor_end = line.find(">, ", line.find("sync_file_range("));
    return descriptor_end == std::string::npos ? UINT64_MAX
                                               : std::stoull(line.substr(descriptor_end + 3));
}

// Where the write at `line` (`pwritev(fd<name>, [...], pieces, offset) = n`)
// ends in the file.
uint64_t write_end(const std::string& line) {
    const size_t offset_at = line.rfind(", ", line.rfind(") = "));
    const size_t result_at = line.rfind(") = ");
    return std::stoull(line.substr(offset_at + 2)) + std::stoull(line.substr(result_at + 4));
}

// A font of a few MiB is sent on its way to the disk while it is written,
// after its first MiB, and the final sync, which waits for all of it, comes
// only after that request and has returned, on whatever thread it runs,
// before the rename. The write-outs begin where the glyph data does: the
// frame in front of it is written again at the end (the offset table), and
// goes to the disk with the final sync alone, not twice.
TEST(DurableCommit, LargeOutputIsSyncedWhileWrittenAndWholeBeforeTheRename) {
    if (access(STRACE, X_OK) != 0) {
        GTEST_SKIP() << "needs strace";
    }
    TempDir dir;
    const CommitTrace trace = trace_conversion(dir, zigzag_font(3000));
    if (!trace.untraceable.empty()) {
        GTEST_SKIP() << trace.untraceable;
    }
    const std::vector<std::string>& lines = trace.lines;
    ASSERT_LT(trace.created, lines.size()) << "no temporary file created";
    const size_t early_sync =
        find_line(lines, trace.created, {"sync_file_range(", trace.temporary + ">"});
    const size_t final_sync = find_line(lines, trace.created, {"fsync(", trace.temporary + ">"});
    const size_t renamed =
        find_line(lines, trace.created, {"rename", trace.temporary, "\"out.font\""});
    EXPECT_LT(early_sync, final_sync) << "nothing sent to the disk while the font was written";
    ASSERT_LT(early_sync, lines.size());
    const std::vector<uint8_t> out = read_file(dir.file("out.font"));
    ASSERT_GE(out.size(), 16U);
    const uint64_t glyph_data_start = uint64_t{out[12]} | uint64_t{out[13]} << 8 |
                                      uint64_t{out[14]} << 16 | uint64_t{out[15]} << 24;
    EXPECT_EQ(write_out_start(lines[early_sync]), glyph_data_start) << lines[early_sync];
    // The glyph data of a file on a disk goes out in large writes, each up
    // to a multiple of their size in the file, the last one excepted.
    struct statfs place {};
    ASSERT_EQ(statfs(dir.path().c_str(), &place), 0);
    if (place.f_type != TMPFS_MAGIC) {
        std::vector<uint64_t> ends;
        for (size_t i = trace.created; i < lines.size(); ++i) {
            if (lines[i].find("pwritev(") != std::string::npos &&
                lines[i].find(trace.temporary) != std::string::npos &&
                lines[i].find(") = ") != std::string::npos) {
                ends.push_back(write_end(lines[i]));
            }
        }
        ASSERT_GT(ends.size(), 2U);
        for (size_t i = 0; i + 2 < ends.size(); ++i) { // the offset table and the last one aside
            EXPECT_EQ(ends[i] % GATHERED_WRITE_SIZE, 0U) << "write " << i << " ends at " << ends[i];
        }
    }
    EXPECT_LT(returned_at(lines, final_sync, "fsync"), renamed)
        << "the temporary file must reach the disk before the rename";
    EXPECT_LT(renamed, lines.size());
}

} // namespace
} // namespace quilmar::test
