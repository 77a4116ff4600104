// A font large enough to be turned by several threads still fails at the
// glyph that is bad: the progress shows every code up to that glyph and no
// further, the glyph's own report follows, and no output is left. The
// fonts have long glyphs, a few to a thread's item, or short ones, a few
// dozen to an item, and the bad glyph lies inside an item.
#include <gtest/gtest.h>

#include "format/font_file.hpp"
#include "format/little_endian.hpp"
#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

enum class Fault {
    FIRST_BYTE, // the glyph's first stream byte becomes an unknown command
    TRUNCATED,  // the file ends 100 bytes into the glyph
    TOO_LONG,   // the offset table gives the glyph 16385 bytes
};

enum class Glyphs { LONG, SHORT };

struct BadFont {
    const char* fault;
    Glyphs glyphs;
    int bad_glyph;
    Fault kind;
    const char* report;
};

TEST(GlyphOrder, ThreadedRunFailsAtTheBadGlyphWithItsReport) {
    // 2.8 MB and 4.4 MB of glyph data, far more than a run needs to start
    // its threads: 2000 glyphs of 1.4 KB, 30000 of 148 bytes.
    const Bytes long_glyphs = zigzag_font(2000);
    const Bytes short_glyphs = zigzag_font(30000, 48);
    const BadFont cases[] = {
        {"glyph 1234 starts with an unknown command", Glyphs::LONG, 1234, Fault::FIRST_BYTE,
         "Error in the input data!"},
        {"glyph 1 starts with an unknown command", Glyphs::LONG, 1, Fault::FIRST_BYTE,
         "Error in the input data!"},
        {"the file ends inside glyph 1500", Glyphs::LONG, 1500, Fault::TRUNCATED,
         "Unexpected end of input file"},
        {"glyph 1300, inside a batch, is too long", Glyphs::LONG, 1300, Fault::TOO_LONG,
         "Data too long"},
        {"short glyph 20013 starts with an unknown command", Glyphs::SHORT, 20013,
         Fault::FIRST_BYTE, "Error in the input data!"},
        {"the file ends inside short glyph 20013", Glyphs::SHORT, 20013, Fault::TRUNCATED,
         "Unexpected end of input file"},
        {"short glyph 20013 is too long", Glyphs::SHORT, 20013, Fault::TOO_LONG, "Data too long"},
    };
    for (const BadFont& c : cases) {
        SCOPED_TRACE(c.fault);
        Bytes bad = c.glyphs == Glyphs::LONG ? long_glyphs : short_glyphs;
        const uint32_t start = toolkit::FontView(bad).offsets[static_cast<size_t>(c.bad_glyph)];
        switch (c.kind) {
        case Fault::FIRST_BYTE:
            bad[start] = 0x77;
            break;
        case Fault::TRUNCATED:
            bad.resize(start + 100);
            break;
        case Fault::TOO_LONG:
            store_le32(&bad[OFFSET_TABLE_START + 4 * static_cast<size_t>(c.bad_glyph + 1)],
                       start + 16385);
            break;
        }
        TempDir dir;
        const ToolResult result = run_tool(conversion_in(dir, bad));
        EXPECT_EQ(result.exit_status, 1);
        const std::string expected_start = summary("in.font", "out.font", FontType::FONT_BEZIER) +
                                           "Scanning character no: " + progress(0, c.bad_glyph) +
                                           "\n" + c.report + "\n";
        EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start);
        EXPECT_TRUE(ends_with_report(result.out, c.report));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.font"});
    }
}

} // namespace
} // namespace quilmar::test
