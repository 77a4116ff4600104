// The blocks of a font bound for a disk are gathered into large writes:
// whatever their sizes, pieces and places, the committed file holds every
// byte where it was written, the frame filled in at the end included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/output_file.hpp"
#include "support/temp_dir.hpp"

namespace quilmar {
namespace {

struct Block {
    uint64_t gap; // bytes left open in front of it
    size_t size;  // all its pieces together
    int pieces;   // cut into about equal parts
};

// Writes the blocks after a frame of 100 bytes, then, where fill_frame, 5
// bytes of the frame again; false where the file was held in memory.
bool write_blocks(const std::string& name, bool fill_frame) {
    OutputFile output;
    output.create(name);
    if (output.held_in_memory()) {
        return false;
    }
    constexpr uint64_t STEP = GATHERED_WRITE_SIZE;
    const Block blocks[] = {
        {0, 1, 1},             // a byte
        {0, STEP - 200, 3},    // up to just short of the first step's end
        {0, 400, 2},           // across it
        {0, 3 * STEP + 17, 5}, // across several
        {0, STEP - 318, 1},    // ending exactly on one
        {0, STEP, 1},          // a whole step from its start
        {1000, 5000, 4},       // after a hole: what was gathered goes first
        {0, 0, 0},             // nothing
        {0, 70000, 7},         // the last one, left gathered until the end
    };
    std::vector<uint8_t> expected(100, 0);
    for (size_t i = 0; i < expected.size(); ++i) {
        expected[i] = static_cast<uint8_t>(i);
    }
    output.write(expected.data(), expected.size());
    output.begin_blocks();
    uint32_t seed = 1;
    for (const Block& block : blocks) {
        expected.resize(expected.size() + block.gap, 0);
        const size_t start = expected.size();
        for (size_t i = 0; i < block.size; ++i) {
            seed = seed * 1103515245 + 12345;
            expected.push_back(static_cast<uint8_t>(seed >> 16));
        }
        std::vector<iovec> pieces;
        for (int p = 0; p < block.pieces; ++p) {
            const size_t from = block.size * p / block.pieces;
            const size_t to = block.size * (p + 1) / block.pieces;
            pieces.push_back(iovec{expected.data() + start + from, to - from});
        }
        output.write_block(static_cast<uint32_t>(start), pieces.data(),
                           static_cast<int>(pieces.size()));
    }
    if (fill_frame) {
        const std::vector<uint8_t> frame = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4};
        output.write_at(12, frame.data(), frame.size());
        std::copy(frame.begin(), frame.end(), expected.begin() + 12);
    }
    output.start_finish();
    output.finish();
    output.commit();
    const std::vector<uint8_t> written = test::read_file(name);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "a byte landed in the wrong place";
    return true;
}

TEST(OutputFile, GatheredBlocksLandWhereTheyWereWritten) {
    for (const bool fill_frame : {true, false}) {
        SCOPED_TRACE(fill_frame ? "frame filled in at the end" : "frame left as it was");
        // The build's directory lies on a disk, where the gathering is done.
        test::TempDir dir(std::filesystem::current_path());
        if (!write_blocks(dir.file("font"), fill_frame)) {
            GTEST_SKIP() << "the blocks of a file held in memory are written as they come";
        }
    }
}

} // namespace
} // namespace quilmar
