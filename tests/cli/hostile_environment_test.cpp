// Runs in surroundings that a careless tool gets wrong: outputs that are
// devices, FIFOs or link loops, closed standard descriptors, an output
// directory where someone swaps files, inputs that cannot be rewound, and
// names with a NUL byte. Each case is a fault that once lost data or acted
// without the user's consent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "support/assembly.hpp"
#include "support/console_text.hpp"
#include "support/held_console.hpp"
#include "support/run_tool.hpp"
#include "support/shell_run.hpp"
#include "support/temp_dir.hpp"
#include "support/turned_twin.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

using namespace std::string_literals;

const Bytes OLD_OUTPUT = {'o', 'l', 'd'};
const std::string QUESTION = "File \"out.font\" exists. Replace it (Y/N) ? ";

// Linear glyphs of the single point (0, 4) on a grid 8 wide and 6 high,
// codes from 0 on.
Bytes point_font(int glyph_count) {
    const std::vector<Bytes> streams(static_cast<size_t>(glyph_count), Bytes{1, 0, 0, 4, 0, 0});
    const toolkit::Assembly assembly = assembly_of(FontType::FONT_LINEAR, 0, 8, 6, streams);
    uint32_t checksum = 0;
    toolkit::record_checksum(GlyphFormat{FontType::FONT_LINEAR, 8, 6}, streams, checksum);
    return toolkit::assemble_font(assembly, checksum);
}

bool running_as_root() {
    return geteuid() == 0;
}

void expect_converted(const Bytes& input, const Bytes& output) {
    expect_turned_twin(FontView(input), FontView(output));
}

mode_t file_type(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

TEST(HostileEnvironment, DeviceAsOutputIsWrittenToNotReplaced) {
    if (!running_as_root()) {
        GTEST_SKIP() << "mknod needs root";
    }
    const Bytes font = point_font(3);
    struct Case {
        const char* device;
        unsigned minor; // of the memory devices, major 1
        int status;
        const char* report; // empty for success
    };
    for (const Case& c :
         {Case{"null", 3, 0, ""}, Case{"full", 7, 1, "Cannot write output file!"}}) {
        SCOPED_TRACE(c.device);
        TempDir dir;
        write_file(dir.file("in.font"), font);
        ASSERT_EQ(mknod(dir.file("out.font").c_str(), S_IFCHR | 0666, makedev(1, c.minor)), 0);
        ToolRun run;
        run.args = {"in.font", "out.font"};
        run.cwd = dir.path().string();
        run.stdin_text = "y";
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, c.status) << result.out;
        if (c.status == 0) {
            EXPECT_EQ(result.out,
                      QUESTION + "Y\n" +
                          successful_run("in.font", "out.font", FontType::FONT_LINEAR, 0, 2));
        } else {
            EXPECT_TRUE(ends_with_report(result.out, c.report)) << result.out;
        }
        struct stat info {};
        ASSERT_EQ(lstat(dir.file("out.font").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(info.st_rdev, makedev(1, c.minor));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

// Reads a FIFO on a thread of its own from before the tool starts until the
// tool's side closes. It holds the FIFO open from the start, so a tool that
// renames something else over the name cannot leave it waiting.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { read_to_end(); }) {}
    ~FifoReader() { close(fd_); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Everything received, once the tool has ended.
    Bytes release() {
        tool_ended_.store(true);
        thread_.join();
        return bytes_;
    }

  private:
    void read_to_end() {
        for (;;) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) {
                if (tool_ended_.load()) {
                    return; // the tool never wrote or closed its side
                }
                continue;
            }
            uint8_t chunk[4096];
            const ssize_t got = read(fd_, chunk, sizeof chunk);
            if (got <= 0) {
                return;
            }
            bytes_.insert(bytes_.end(), chunk, chunk + got);
        }
    }

    int fd_;
    Bytes bytes_;
    std::atomic<bool> tool_ended_{false};
    std::thread thread_;
};

TEST(HostileEnvironment, FifoAsOutputReceivesTheFontAndStaysAFifo) {
    TempDir dir;
    const Bytes font = point_font(3);
    write_file(dir.file("in.font"), font);
    ASSERT_EQ(mkfifo(dir.file("out.font").c_str(), 0644), 0);
    FifoReader reader(dir.file("out.font"));
    ToolRun run;
    run.args = {"in.font", "out.font"};
    run.cwd = dir.path().string();
    run.stdin_text = "y";
    const ToolResult result = run_tool(run);
    const Bytes received = reader.release();
    EXPECT_EQ(result.exit_status, 0) << result.out;
    expect_converted(font, received);
    EXPECT_EQ(file_type(dir.file("out.font")), S_IFIFO);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

TEST(HostileEnvironment, LinkLoopAsOutputIsNotReplaced) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::string output;
    };
    const Case cases[] = {{{{"a.font", "b.font"}, {"b.font", "a.font"}}, "a.font"},
                          {{{"self.font", "self.font"}}, "self.font"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        write_file(dir.file("in.font"), point_font(1));
        for (const auto& [name, target] : c.links) {
            std::filesystem::create_symlink(target, dir.path() / name);
        }
        ToolRun run;
        run.args = {"in.font", c.output};
        run.cwd = dir.path().string();
        run.stdin_text = "y";
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(ends_with_report(result.out, "Cannot open output file!")) << result.out;
        std::vector<std::string> expected_entries{"in.font"};
        for (const auto& [name, target] : c.links) {
            EXPECT_EQ(std::filesystem::read_symlink(dir.path() / name), target);
            expected_entries.push_back(name);
        }
        std::sort(expected_entries.begin(), expected_entries.end());
        EXPECT_EQ(dir.entries(), expected_entries);
    }
}

TEST(HostileEnvironment, ReplacedFileKeepsItsOwnerAndGroup) {
    if (!running_as_root()) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    TempDir dir;
    write_file(dir.file("in.font"), point_font(1));
    write_file(dir.file("out.font"), OLD_OUTPUT);
    ASSERT_EQ(chown(dir.file("out.font").c_str(), 4321, 8765), 0);
    ToolRun run;
    run.args = {"in.font", "out.font"};
    run.cwd = dir.path().string();
    run.stdin_text = "y";
    ASSERT_EQ(run_tool(run).exit_status, 0);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("out.font").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_NE(read_file(dir.file("out.font")), OLD_OUTPUT);
}

// With standard input closed, the input font would be opened as descriptor 0
// and the replace key read from its bytes: here a run of y bytes behind the
// font, where nothing else reads.
TEST(HostileEnvironment, ClosedStandardInputDoesNotAnswerFromTheFont) {
    TempDir dir;
    Bytes font = point_font(1);
    font.insert(font.end(), 65536, 'y');
    write_file(dir.file("in.font"), font);
    write_file(dir.file("out.font"), OLD_OUTPUT);
    const ToolResult result =
        run_tool(shell_run(dir.path().string(), "exec \"$0\" in.font out.font <&-"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out.rfind(QUESTION + "N\n", 0), 0u) << result.out;
    EXPECT_TRUE(ends_with_report(result.out, "Abort!")) << result.out;
    EXPECT_EQ(read_file(dir.file("out.font")), OLD_OUTPUT);
}

// Closed descriptors would be taken by the input or the output, and the
// console of a font of 600 glyphs (several blocks) written into the output.
TEST(HostileEnvironment, ClosedStandardDescriptorsGetNoFile) {
    const Bytes font = point_font(600);
    for (const std::string closing : {"<&-", ">&-", "<&- >&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        TempDir dir;
        write_file(dir.file("in.font"), font);
        const ToolResult result =
            run_tool(shell_run(dir.path().string(), "exec \"$0\" in.font out.font " + closing));
        EXPECT_EQ(result.exit_status, 0) << result.out;
        const bool console_closed = closing.find(">&-") != std::string::npos;
        EXPECT_EQ(result.out, console_closed ? ""
                                             : successful_run("in.font", "out.font",
                                                              FontType::FONT_LINEAR, 0, 599));
        expect_converted(font, read_file(dir.file("out.font")));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

// The tool waits on its full console in the writing pass while its
// temporary file is swapped for a link to another file. The offset table
// must not go into that file, nor the link under the output's name.
TEST(HostileEnvironment, TemporaryFileSwappedForALinkIsNeitherFollowedNorCommitted) {
    TempDir dir;
    write_file(dir.file("in.font"), point_font(4000));
    const Bytes victim = {'v', 'i', 'c', 't', 'i', 'm', ' ', 'f', 'i', 'l', 'e', ' ', '-', '-'};
    write_file(dir.file("victim.font"), victim);
    HeldConsole tool({"in.font", "out.font"}, dir.path().string());
    std::string console;
    ASSERT_TRUE(tool.wait_until([&] {
        console += tool.read_available();
        return console.find("Processing character no: ") != std::string::npos;
    }));
    ASSERT_TRUE(tool.wait_until_full());
    std::string temporary;
    for (const std::string& entry : dir.entries()) {
        if (entry.rfind(".quilmar-", 0) == 0) {
            temporary = entry;
        }
    }
    ASSERT_FALSE(temporary.empty()) << "no temporary file while writing";
    std::filesystem::rename(dir.path() / temporary, dir.path() / "taken.font");
    std::filesystem::create_symlink("victim.font", dir.path() / temporary);

    const ToolResult result = tool.finish();
    console += result.out;
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(console, "Cannot write output file!"))
        << console.substr(console.size() - std::min<size_t>(console.size(), 200));
    EXPECT_EQ(read_file(dir.file("victim.font")), victim);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "taken.font", "victim.font"}));
}

// Writes `bytes` into a FIFO once a reader has opened it, giving up after
// ten seconds without one. A reader that goes early only ends the writing.
void feed_fifo(const std::string& path, const Bytes& bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2000; ++tries) {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (fd < 0) {
        return;
    }
    fcntl(fd, F_SETFL, 0);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// A font of 20000 glyphs, several times the size of a pipe's buffer.
TEST(HostileEnvironment, InputThatCannotBeRewoundIsConverted) {
    const Bytes font = point_font(20000);
    ASSERT_GT(font.size(), 65536u);
    {
        SCOPED_TRACE("standard input from a pipe");
        TempDir dir;
        ToolRun run;
        run.args = {"/dev/stdin", "out.font"};
        run.cwd = dir.path().string();
        run.stdin_text.assign(font.begin(), font.end());
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 0)
            << result.out.substr(result.out.size() - std::min<size_t>(result.out.size(), 200));
        EXPECT_EQ(result.out,
                  successful_run("/dev/stdin", "out.font", FontType::FONT_LINEAR, 0, 19999));
        expect_converted(font, read_file(dir.file("out.font")));
    }
    {
        SCOPED_TRACE("a FIFO");
        TempDir dir;
        ASSERT_EQ(mkfifo(dir.file("in.font").c_str(), 0644), 0);
        std::thread writer([&] { feed_fifo(dir.file("in.font"), font); });
        ToolRun run;
        run.args = {"in.font", "out.font"};
        run.cwd = dir.path().string();
        const ToolResult result = run_tool(run);
        writer.join();
        EXPECT_EQ(result.exit_status, 0)
            << result.out.substr(result.out.size() - std::min<size_t>(result.out.size(), 200));
        expect_converted(font, read_file(dir.file("out.font")));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

TEST(HostileEnvironment, TypedNameEndsAtItsNulByte) {
    TempDir dir;
    write_file(dir.file("in.font"), point_font(1));
    ToolRun run;
    run.cwd = dir.path().string();
    run.stdin_text = "in.font\0.old\nout.font\0 and more\n"s;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, std::string("Input  font name ? Output font name ? ") +
                              successful_run("in.font", "out.font", FontType::FONT_LINEAR, 0, 0));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

} // namespace
} // namespace quilmar::test
