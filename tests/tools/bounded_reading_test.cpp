// Every reading command of quilmar-font on inputs without end or far larger
// than what they describe, under a limit on its address space: each ends
// soon, refusing what is no font or text at once and reading a font no
// further than its offsets name. Also offsets that run backwards or past the
// end in `show`, and a standard output that cannot be written.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "format/little_endian.hpp"
#include "support/assembly.hpp"
#include "support/shell_run.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// 256 MiB of address space; the address sanitizer reserves far more than
// that for itself, so its builds run without the limit.
constexpr long ADDRESS_SPACE_KIB = 256 * 1024;

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// quilmar-font with `args` (quoted already) under the address space limit.
ToolResult bounded_run(const TempDir& dir, const std::string& args) {
    std::string command;
    if (!UNDER_ADDRESS_SANITIZER) {
        command = "ulimit -v " + std::to_string(ADDRESS_SPACE_KIB) + " && ";
    }
    command += "exec " + quoted(FONT_TOOL_EXE) + " " + args;
    return run_tool(shell_run(dir.path().string(), command));
}

// A FIFO for one reader, whose writer repeats `chunk` for as long as it
// reads and never closes its end while the reader is there; the FIFO goes
// with it.
class EndlessFifo {
  public:
    EndlessFifo(std::string path, Bytes chunk) : path_(std::move(path)), chunk_(std::move(chunk)) {
        std::signal(SIGPIPE, SIG_IGN);
        if (mkfifo(path_.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo");
        }
        writer_ = std::thread([this] { feed(); });
    }
    ~EndlessFifo() {
        stop_ = true;
        // A writer still waiting for its reader is let go, to find that
        // nobody reads any more.
        const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0) {
            close(reader);
        }
        writer_.join();
        unlink(path_.c_str());
    }
    EndlessFifo(const EndlessFifo&) = delete;
    EndlessFifo& operator=(const EndlessFifo&) = delete;

  private:
    void feed() {
        const int fd = open(path_.c_str(), O_WRONLY);
        while (fd >= 0 && !stop_ && write(fd, chunk_.data(), chunk_.size()) > 0) {
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    std::string path_;
    Bytes chunk_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// A sound font of three glyphs, 'A' to 'C', in the lines type.
Bytes small_font() {
    return toolkit::assemble_font(
        assembly_of(FontType::FONT_LINEAR, 65, 8, 6,
                    {{1, 0, 1, 2, 0, 0}, {2, 0, 0, 0, 1, 1, 0, 0}, {0, 0}}),
        8);
}

void write_sparse_tail(const std::string& path, const Bytes& head, off_t tail) {
    write_file(path, head);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(head.size()) + tail), 0);
}

struct Reading {
    const char* what;
    std::string args; // FONT stands for the input
};

std::vector<Reading> font_readings(const std::string& font) {
    const std::string f = quoted(font);
    return {{"info", "info " + f},
            {"show", "show " + f},
            {"check", "check " + f},
            {"decompile", "decompile " + f + " -o out.qtext --force"},
            {"render", "render " + f + " -o out.svg --force"},
            {"info from standard input", "info - < " + f},
            {"show from standard input", "show - < " + f},
            {"decompile from standard input", "decompile - -o - < " + f + " > /dev/null"}};
}

TEST(BoundedReading, WhatIsNoFontIsRefusedAfterItsFirstBytes) {
    TempDir dir;
    for (const std::string& input : {std::string("/dev/zero"), dir.file("zeros.fifo")}) {
        for (const Reading& reading : font_readings(input)) {
            std::optional<EndlessFifo> fifo;
            if (input != "/dev/zero") {
                fifo.emplace(input, Bytes(65536, 0));
            }
            const ToolResult result = bounded_run(dir, reading.args);
            EXPECT_EQ(result.exit_status, 1) << reading.what << " " << input << result.err;
            EXPECT_FALSE(result.timed_out) << reading.what << " " << input;
            EXPECT_NE((result.out + result.err).find("does not begin with the signature"),
                      std::string::npos)
                << reading.what << " " << input << result.out << result.err;
        }
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(BoundedReading, WhatIsNoTextIsRefusedWhereItStands) {
    TempDir dir;
    EndlessFifo letters(dir.file("letters.fifo"), Bytes(65536, 'x'));
    EndlessFifo blanks(dir.file("blanks.fifo"), Bytes(65536, ' '));
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"/dev/zero", ":1:1: expected text, found a NUL byte\n"},
        {dir.file("letters.fifo"),
         ":1:1: expected a line of at most 1048576 bytes, found a longer one\n"},
        {dir.file("blanks.fifo"),
         ":1:1: expected a line of at most 1048576 bytes, found a longer one\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = bounded_run(dir, "compile " + quoted(c.text) + " -o out.qfont");
        EXPECT_EQ(result.exit_status, 1) << c.text << result.err;
        EXPECT_EQ(result.err, "quilmar-font: " + c.text + c.message) << c.text;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"blanks.fifo", "letters.fifo"}));
}

// A gigabyte behind the last glyph, in a sparse file and through a FIFO
// that never ends: the commands read the font and stop where it ends.
TEST(BoundedReading, BytesBehindTheLastGlyphAreNotRead) {
    TempDir dir;
    const Bytes font = small_font();
    write_sparse_tail(dir.file("tail.qfont"), font, off_t{1} << 30);
    Bytes endless = font;
    endless.resize(65536, 0x55);
    for (const std::string& input : {dir.file("tail.qfont"), dir.file("tail.fifo")}) {
        for (const Reading& reading : font_readings(input)) {
            std::optional<EndlessFifo> fifo;
            if (input == dir.file("tail.fifo")) {
                fifo.emplace(input, endless);
            }
            const ToolResult result = bounded_run(dir, reading.args);
            EXPECT_EQ(result.exit_status, 0) << reading.what << " " << input << result.err;
            EXPECT_EQ(result.err, "") << reading.what << " " << input;
        }
    }
    const ToolResult text = font_tool({"decompile", dir.file("tail.qfont")});
    EXPECT_EQ(read_file(dir.file("out.qtext")), Bytes(text.out.begin(), text.out.end()));
    // The file's size is a regular file's whole size; a stream's as far as
    // it was read.
    EXPECT_NE(bounded_run(dir, "info " + quoted(dir.file("tail.qfont")))
                  .out.find("File size:   " + std::to_string(font.size() + (size_t{1} << 30))),
              std::string::npos);
}

// 16384 glyphs of 16004 coded bytes each, 250 MiB of glyph data in all,
// written a glyph at a time: coded with the tree that leaves every byte as
// it is, each glyph is a contour of 8000 points.
void write_large_font(const std::string& path, int32_t glyphs) {
    Bytes stream = {0x40, 0x1F}; // 8000 points
    for (int i = 0; i < 8000; ++i) {
        stream.push_back(static_cast<uint8_t>(i % 2 == 0 ? 1 : 6));
        stream.push_back(static_cast<uint8_t>(i % 2 == 0 ? 2 : 4));
    }
    stream.insert(stream.end(), {0, 0});
    CodeTreeTable tree = toolkit::identity_code_tree();
    const toolkit::FontView one(toolkit::assemble_font_with_tree(
        assembly_of(FontType::FONT_LINEAR, 0, 8, 6, {stream}), tree));
    const Bytes record = one.record(0);
    ASSERT_FALSE(record.empty());
    uint32_t sum = 0;
    for (uint8_t byte : record) {
        sum += byte;
    }
    tree.set_header(255, sum * static_cast<uint32_t>(glyphs));

    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](const uint8_t* bytes, size_t n) {
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    };
    const auto header = serialize_header(
        FontHeader{FontType::FONT_LINEAR, 0, static_cast<int16_t>(glyphs - 1), 8, 6});
    put(header.data(), header.size());
    const size_t tree_end = FONT_HEADER_SIZE + 4 * (size_t(glyphs) + 1) + CODE_ENTRY_SIZE * 256;
    for (int32_t k = 0; k <= glyphs; ++k) {
        uint8_t le[4];
        store_le32(le, static_cast<uint32_t>(tree_end + size_t(k) * stream.size()));
        put(le, 4);
    }
    for (size_t i = 0; i < 256; ++i) {
        put(tree.entry_bytes(i).data(), CODE_ENTRY_SIZE);
    }
    for (int32_t k = 0; k < glyphs; ++k) {
        put(stream.data(), stream.size());
    }
    ASSERT_TRUE(out.flush());
}

TEST(BoundedReading, AFontLargerThanTheLimitIsReadGlyphByGlyph) {
    TempDir dir;
    write_large_font(dir.file("large.qfont"), 16384);
    const std::string font = quoted(dir.file("large.qfont"));
    const struct {
        std::string args;
        const char* out; // in the output
    } cases[] = {
        {"info " + font, "Characters:  0 to 16383, 16384 glyphs\n"},
        {"check " + font, ": no problems in 16384 glyphs\n"},
        {"show " + font + " 16383", ": offset 262260108, 16004 coded bytes, record 16004 bytes\n"},
        {"render " + font + " --chars 0-15 -o out.svg", ""},
    };
    for (const auto& c : cases) {
        const ToolResult result = bounded_run(dir, c.args);
        EXPECT_EQ(result.exit_status, 0) << c.args << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << c.args << result.out.substr(0, 400);
    }
}

TEST(BoundedReading, ShowNamesOffsetsThatRunBackwardsOrPastTheEnd) {
    TempDir dir;
    // 'A' at 1052, 'B' at 1058, 'C' at 1066, the end at 1068 (12 + 16 for
    // the table, 1024 for the tree); 'B''s own entry is moved behind 'C''s.
    CodeTreeTable tree = toolkit::identity_code_tree();
    tree.set_header(255, 8);
    Bytes font = toolkit::assemble_font_with_tree(
        assembly_of(FontType::FONT_LINEAR, 65, 8, 6,
                    {{1, 0, 1, 2, 0, 0}, {2, 0, 0, 0, 1, 1, 0, 0}, {0, 0}}),
        tree);
    ASSERT_EQ(font.size(), 1068u);
    store_le32(&font[16], 0x8000041Au);
    font.resize(1067);
    write_file(dir.file("bad.qfont"), font);
    const ToolResult result = font_tool({"show", dir.file("bad.qfont")});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("\n65 'A': offset 1052, its coded length, 2147483646 bytes, is over "
                              "16384\n\n66 'B': offset 2147484698, its offsets are not back to "
                              "back: the next entry, 1066, lies before its own, 2147484698\n\n67 "
                              "'C': offset 1066, the file ends early: its coded bytes run from "
                              "offset 1066 to 1068, the file has 1067 bytes\n"),
              std::string::npos)
        << result.out;
}

TEST(BoundedReading, AStandardOutputThatCannotBeWrittenIsReported) {
    TempDir dir;
    const std::string font = quoted(sample_font("digits-bezier"));
    const std::string commands[] = {
        "info " + font,
        "info --json " + font,
        "show " + font,
        "check " + font,
        "decompile " + font,
        "decompile " + font + " -o -",
        "compile " + quoted(std::string(QUILMAR_SOURCE_DIR) + "/samples/digits-bezier.qtext") +
            " -o -",
        "render " + font + " -o - --format png",
        "render " + font + " -o - --format svg",
        "import /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf out.qfont --type lines",
        "help",
        "--version",
    };
    for (const std::string& command : commands) {
        const std::string line = quoted(FONT_TOOL_EXE) + " " + command + " > /dev/full";
        const ToolResult result = run_tool(shell_run(dir.path().string(), line));
        EXPECT_EQ(result.exit_status, 1) << command;
        // The reason is known when the last flush is the one that fails;
        // CLI11 flushes its version line itself.
        const std::string reason = command == "--version" ? "" : ": No space left on device";
        EXPECT_EQ(result.err, "quilmar-font: cannot write standard output" + reason + "\n")
            << command;
    }
}

} // namespace
} // namespace quilmar::test
