// A large output has its room made ahead, sized after the input: the font
// written is the same whatever that room, and none of it is left behind,
// whether the font ends short of its room or the writes take it past.
#include <gtest/gtest.h>

#include "format/little_endian.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

// Glyphs coded with eight bits a byte take well over a mebibyte, and the
// new code makes them much shorter: the output is smaller than its room.
constexpr int GLYPHS = 1000;

Bytes converted(const Bytes& font, int processors, long file_size_limit) {
    TempDir dir;
    ToolRun run = conversion_in(dir, font);
    run.processors = processors;
    run.file_size_limit = file_size_limit;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    return result.exit_status == 0 ? read_file(dir.file("out.font")) : Bytes{};
}

// The last offset entry is where the font ends.
uint32_t font_end(const Bytes& font, int glyphs = GLYPHS) {
    return load_le32(font.data() + OFFSET_TABLE_START + sizeof(uint32_t) * glyphs);
}

TEST(OutputRoom, OutputSmallerThanItsRoomIsCutToTheFontsSize) {
    const Bytes font = zigzag_font(GLYPHS);
    ASSERT_GE(font.size(), 1024u * 1024u);
    const Bytes alone = converted(font, 1, -1);
    ASSERT_EQ(alone.size(), font_end(alone));
    ASSERT_LT(alone.size(), font.size() / 2);
    // A file size limit between the font and its room leaves the room
    // short but the font whole.
    const long limit = static_cast<long>((alone.size() + font.size()) / 2);
    for (const int processors : {2, 0}) {
        for (const long file_size_limit : {-1L, limit}) {
            SCOPED_TRACE(testing::Message()
                         << processors << " processors, limit " << file_size_limit);
            const Bytes output = converted(font, processors, file_size_limit);
            EXPECT_EQ(output.size(), alone.size());
            EXPECT_TRUE(output == alone);
        }
    }
}

TEST(OutputRoom, OutputThatGrowsPastItsRoomEndsWhereTheFontEnds) {
    // Turned once, the zigzag glyphs are under a code built for them; turned
    // again, they take about as many bytes, more than their room.
    constexpr int glyphs = 4000;
    const Bytes font = converted(zigzag_font(glyphs), 1, -1);
    ASSERT_GE(font.size(), 1024u * 1024u);
    const Bytes alone = converted(font, 1, -1);
    ASSERT_EQ(alone.size(), font_end(alone, glyphs));
    ASSERT_GT(alone.size(), font.size() - font.size() / 64) << "the font ends short of its room";
    for (const int processors : {2, 0}) {
        SCOPED_TRACE(testing::Message() << processors << " processors");
        EXPECT_TRUE(converted(font, processors, -1) == alone);
    }
}

} // namespace
} // namespace quilmar::test
