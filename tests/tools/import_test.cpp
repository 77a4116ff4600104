// quilmar-font import on real fonts that Debian ships: a TrueType font with
// quadratic outlines and an OpenType font with cubic (CFF) outlines.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "glyph/grid_check.hpp"
#include "imaging/outline_import.hpp"
#include "imaging/png_file.hpp"
#include "support/font_collection.hpp"
#include "support/picture_compare.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/path_commands.hpp"
#include "toolkit/paths_font.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::FontView;

const std::string TRUETYPE_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string CFF_SOURCE = "/usr/share/fonts/opentype/freefont/FreeSans.otf";
const std::string CFF_SERIF_SOURCE = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
const std::string MONO_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

const struct {
    const char* name;
    FontType font_type;
} TYPES[] = {{"lines", FontType::FONT_LINEAR},
             {"bezier", FontType::FONT_BEZIER},
             {"scrambled", FontType::FONT_BEZIER_SCRAMBLED}};

FontView imported(const TempDir& dir, const std::string& source, const char* type,
                  const std::string& chars = "32-126") {
    const std::string out = dir.file(std::string(type) + ".qfont");
    const ToolResult result = font_tool({"import", source, out, "--type", type, "--chars", chars});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return FontView(read_file(out));
}

// FreeType's own rendering of a source glyph, placed in a grid box of
// `unit` pixels a grid point as the import places it.
GreyImage reference_rendering(const std::string& source, int32_t code,
                              const imaging::GridPlacement& at, int grid_width, int grid_height,
                              int unit) {
    FT_Library library;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, source.c_str(), 0, &face), 0);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(code),
                           FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
              0);
    FT_Outline& outline = face->glyph->outline;
    // Pixel = (grid + 1/2) * unit, grid = (source - left or bottom) * scale; in 26.6.
    const double k = at.scale * unit * 64;
    const FT_Matrix matrix{std::lround(k * 65536), 0, 0, std::lround(k * 65536)};
    FT_Outline_Transform(&outline, &matrix);
    FT_Outline_Translate(&outline, std::lround((unit / 2.0 - at.left * at.scale * unit) * 64),
                         std::lround((unit / 2.0 - at.bottom * at.scale * unit) * 64));
    GreyImage picture(grid_width * unit, grid_height * unit, 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(picture.height);
    bitmap.width = static_cast<unsigned>(picture.width);
    bitmap.pitch = picture.width;
    bitmap.buffer = picture.pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    for (uint8_t& pixel : picture.pixels) {
        pixel = static_cast<uint8_t>(255 - pixel); // coverage to ink on white
    }
    return picture;
}

// Each imported glyph, drawn filled by `render --fill`, covers the pixels
// that FreeType covers for the source glyph at the same scale (intersection
// over union). Rounding the points to whole grid units costs about a tenth
// on strokes a few units thick, and up to a fifth on the serif font's
// hairlines, which are about one unit thick at grid 64.
TEST(Import, FilledGlyphsCoverWhatTheSourceCovers) {
    constexpr int GRID = 64;
    constexpr int SIZE = 192; // three pixels a grid point
    const std::string chars = "0x21-0x7e";
    const struct {
        std::string source;
        double least_overlap;
    } sources[] = {{TRUETYPE_SOURCE, 0.85}, {CFF_SOURCE, 0.85}, {CFF_SERIF_SOURCE, 0.78}};
    for (const auto& [source, least_overlap] : sources) {
        imaging::ImportRequest request;
        request.source = source;
        request.chars = toolkit::parse_one_char_range(chars).ranges.at(0);
        const imaging::GridPlacement at = imaging::import_outlines(request).placement;
        for (const auto& type : TYPES) {
            TempDir dir;
            const FontView font = imported(dir, source, type.name, chars);
            const std::string sheet = dir.file("sheet.png");
            ASSERT_EQ(font_tool({"render", dir.file(std::string(type.name) + ".qfont"), "-o", sheet,
                                 "--fill", "--size", std::to_string(SIZE)})
                          .exit_status,
                      0);
            const GreyImage picture = imaging::read_png(sheet);
            const toolkit::SheetGeometry geometry(font.header, nullptr, font.header.glyph_count(),
                                                  SIZE);
            for (const char* c : {"A", "g", "@", "&", "S", "e", "R", "8", "?", "%", "W", "k"}) {
                const int32_t n = c[0] - request.chars.first;
                const GreyImage reference =
                    reference_rendering(source, c[0], at, GRID, GRID, geometry.unit());
                const double overlap =
                    ink_overlap(cut(picture, geometry.grid_box(n, false)), reference);
                EXPECT_GE(overlap, least_overlap) << source << " " << type.name << " '" << c << "'";
            }
        }
    }
}

// A clean font, as `check` finds it and as read here: each glyph decodes
// with the font's own tree and fits the grid, the stored checksum agrees,
// and every contour ends on its first point; curves only in the Bezier
// types.
TEST(Import, WritesCleanFontsOfClosedContours) {
    for (const std::string& source : {TRUETYPE_SOURCE, CFF_SOURCE}) {
        for (const auto& type : TYPES) {
            TempDir dir;
            const FontView font = imported(dir, source, type.name);
            EXPECT_EQ(font.header.font_type, type.font_type);
            EXPECT_EQ(font.header.first_char, 32);
            EXPECT_EQ(font.header.last_char, 126);
            EXPECT_EQ(font.header.grid_width, 64);
            EXPECT_EQ(font.header.grid_height, 64);
            EXPECT_EQ(font.record_checksum() & CHECKSUM_MASK, font.tree.checksum());
            bool any_curve = false;
            for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
                const auto record = font.record(k);
                ASSERT_FALSE(record.empty()) << source << " " << type.name << " glyph " << k;
                EXPECT_TRUE(record_fits_grid(font.format(), record.data(),
                                             static_cast<int32_t>(record.size()), k));
                const auto paths = toolkit::paths_of_record(font.format(), record, k);
                EXPECT_EQ(paths.empty(), k == 0) << "only the space is empty";
                for (const toolkit::Path& path : paths) {
                    EXPECT_TRUE(path.closed()) << source << " " << type.name << " glyph " << k;
                    toolkit::Point current = path.start;
                    for (const toolkit::Segment& segment : path.segments) {
                        any_curve = any_curve || segment.curve;
                        EXPECT_TRUE(segment.curve || !toolkit::same_point(segment.end, current))
                            << "a line of no length in glyph " << k;
                        current = segment.end;
                    }
                }
            }
            EXPECT_EQ(any_curve, type.font_type != FontType::FONT_LINEAR)
                << source << " " << type.name;
            const ToolResult check =
                font_tool({"check", dir.file(std::string(type.name) + ".qfont")});
            EXPECT_EQ(check.exit_status, 0) << check.out;
            EXPECT_NE(check.out.find("no problems in 95 glyphs"), std::string::npos) << check.out;
        }
    }
}

int lowest_row(const FontView& font, char c) {
    const int32_t k = c - font.header.first_char;
    int lowest = font.header.grid_height;
    for (const toolkit::Path& path : toolkit::paths_of_record(font.format(), font.record(k), k)) {
        lowest = std::min(lowest, path.start.y);
        for (const toolkit::Segment& segment : path.segments) {
            lowest = std::min(lowest, segment.end.y);
        }
    }
    return lowest;
}

// Flat-bottomed letters stand on one row, the baseline; descenders go
// below it, and the grid's height is used from descender to ascender.
TEST(Import, PutsEveryGlyphOnOneBaseline) {
    TempDir dir;
    const FontView font = imported(dir, TRUETYPE_SOURCE, "bezier");
    const int baseline = lowest_row(font, 'H');
    for (char c : {'E', 'L', 'x', 'z', '1', 'T'}) {
        EXPECT_EQ(lowest_row(font, c), baseline) << c;
    }
    EXPECT_LT(lowest_row(font, 'g'), baseline);
    EXPECT_GT(baseline, 0);
}

// On a grid of one point every contour collapses to nothing and is left
// out; the font is still sound.
TEST(Import, LeavesOutContoursThatCollapse) {
    TempDir dir;
    const std::string out = dir.file("dot.qfont");
    ASSERT_EQ(
        font_tool({"import", CFF_SOURCE, out, "--type", "scrambled", "--grid", "1x1"}).exit_status,
        0);
    const FontView font(read_file(out));
    EXPECT_EQ(font.record_checksum() & CHECKSUM_MASK, font.tree.checksum());
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        EXPECT_TRUE(toolkit::paths_of_record(font.format(), font.record(k), k).empty()) << k;
    }
}

// DejaVu Sans maps U+0377 and U+0379 but not U+0378: an empty glyph.
TEST(Import, GivesCodesTheSourceLacksAnEmptyGlyph) {
    for (const auto& type : TYPES) {
        TempDir dir;
        const FontView font = imported(dir, TRUETYPE_SOURCE, type.name, "0x377-0x37a");
        ASSERT_EQ(font.header.glyph_count(), 4);
        for (int32_t k = 0; k < 4; ++k) {
            const bool mapped = k == 0 || k == 3;
            EXPECT_EQ(toolkit::paths_of_record(font.format(), font.record(k), k).empty(), !mapped)
                << type.name << " 0x" << std::hex << 0x377 + k;
        }
    }
}

// The largest glyph a record carries: a linear contour of 8190 points,
// 2 + 2 x 8190 + 2 bytes = 16384; one point more is too large.
TEST(Import, RefusesAGlyphTooLargeForTheFormatNamingItsCode) {
    const auto zigzag = [](size_t points) {
        toolkit::Path path{{0, 0}, {}};
        for (size_t i = 1; i < points; ++i) {
            path.segments.push_back({false, {}, {}, {int(i % 2), int(i / 2 % 64)}});
        }
        return toolkit::GlyphPaths{path};
    };
    const FontHeader header{FontType::FONT_LINEAR, 65, 66, 64, 64};
    EXPECT_NO_THROW(toolkit::font_of_paths(header, {{}, zigzag(8190)}));
    try {
        toolkit::font_of_paths(header, {{}, zigzag(8191)});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("character 66 "), std::string::npos)
            << error.what();
    }
}

TEST(Import, RefusesBadInputWritingNothing) {
    TempDir dir;
    write_file(dir.file("not-a-font.ttf"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{dir.file("not-a-font.ttf"), dir.file("out.qfont"), "--type", "bezier"}, "as a font"},
        {{dir.file("missing.ttf"), dir.file("out.qfont"), "--type", "bezier"}, "as a font"},
        {{TRUETYPE_SOURCE, dir.file("out.qfont"), "--type", "lines", "--chars", "0x7fff-0x8000"},
         "32767"},
        {{TRUETYPE_SOURCE, dir.file("no/such/dir/out.qfont"), "--type", "lines"},
         "Cannot open output file"},
        {{TRUETYPE_SOURCE, dir.path().string(), "--type", "lines", "--force"},
         "Cannot open output file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = font_tool(args);
        EXPECT_EQ(result.exit_status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"not-a-font.ttf"}) << result.err;
    }
}

// The grid is WIDTHxHEIGHT, two decimal numbers 1 to 256 and nothing else;
// any other text is bad usage, refused before the source is read.
TEST(Import, RefusesAGridThatIsNotWidthByHeight) {
    const char* const grids[] = {"1xx",  "1xx1", "4xx",  "1x2x3", "1x2x",  "1x256x",
                                 "64",   "x64",  "64x",  "",      "0x64",  "64x257",
                                 "-1x5", "+1x5", " 1x5", "1x5 ",  "1.5x5", "99999999999x1"};
    for (const char* grid : grids) {
        SCOPED_TRACE(std::string("--grid \"") + grid + "\"");
        TempDir dir;
        const ToolResult result = font_tool(
            {"import", TRUETYPE_SOURCE, dir.file("out.qfont"), "--type", "lines", "--grid", grid});
        expect_bad_usage(result, "--grid", dir);
    }
    TempDir dir;
    const ToolResult widest = font_tool({"import", TRUETYPE_SOURCE, dir.file("out.qfont"), "--type",
                                         "lines", "--grid", "256x1", "--chars", "65"});
    ASSERT_EQ(widest.exit_status, 0) << widest.err;
    const FontView font(read_file(dir.file("out.qfont")));
    EXPECT_EQ(font.header.grid_width, 256);
    EXPECT_EQ(font.header.grid_height, 1);
}

double ink_of(const GreyImage& picture) {
    double ink = 0;
    for (uint8_t pixel : picture.pixels) {
        ink += 255 - pixel;
    }
    return ink;
}

// The warnings name the glyphs whose ink, as the filled sheet draws them,
// is less than half of the source glyph's at the same scale, and those
// left with none as emptied. Measured here on other pixels than the
// import's own measure, so glyphs near a half either way are let be.
TEST(Import, WarnsOfEachGlyphThatRoundingStripsOfHalfItsInk) {
    constexpr int SIZE = 192;
    const struct {
        const char* type;
        int grid;
        size_t fewest_warnings;
    } cases[] = {{"bezier", 4, 20}, {"lines", 10, 3}, {"scrambled", 64, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.grid));
        TempDir dir;
        const std::string grid = std::to_string(c.grid) + "x" + std::to_string(c.grid);
        const std::string out = dir.file("font.qfont");
        const ToolResult result = font_tool({"import", TRUETYPE_SOURCE, out, "--type", c.type,
                                             "--grid", grid, "--chars", "33-126"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        std::map<int32_t, std::string> warned; // code: what the warning says
        size_t from = 0;
        for (size_t end; (end = result.err.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = result.err.substr(from, end - from);
            int code = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "quilmar-font: warning: character %d ", &code), 1)
                << line;
            warned[code] = line.substr(line.find("rounding"));
        }
        EXPECT_GE(warned.size(), c.fewest_warnings) << result.err;
        if (c.fewest_warnings == 0) {
            EXPECT_EQ(result.err, "");
        }

        imaging::ImportRequest request;
        request.source = TRUETYPE_SOURCE;
        request.grid_width = request.grid_height = c.grid;
        request.chars = {33, 126};
        const imaging::GridPlacement at = imaging::import_outlines(request).placement;
        const std::string sheet = dir.file("sheet.png");
        ASSERT_EQ(font_tool({"render", out, "-o", sheet, "--fill", "--size", std::to_string(SIZE)})
                      .exit_status,
                  0);
        const GreyImage picture = imaging::read_png(sheet);
        const FontView font(read_file(out));
        const toolkit::SheetGeometry geometry(font.header, nullptr, font.header.glyph_count(),
                                              SIZE);
        for (int32_t code = 33; code <= 126; ++code) {
            const double source = ink_of(
                reference_rendering(TRUETYPE_SOURCE, code, at, c.grid, c.grid, geometry.unit()));
            const double kept = ink_of(cut(picture, geometry.grid_box(code - 33, false))) / source;
            const auto warning = warned.find(code);
            if (kept < 0.4) {
                ASSERT_NE(warning, warned.end()) << code << " keeps " << kept;
                EXPECT_EQ(warning->second == "rounding to the grid empties it", kept == 0)
                    << code << " keeps " << kept << ": " << warning->second;
            } else if (kept > 0.6) {
                EXPECT_EQ(warning, warned.end()) << code << " keeps " << kept;
            }
        }
    }
}

// The line about the import gives the scale and the glyphs that set it:
// on a narrow grid the widest extent of the capitals, found here from the
// source's own metrics.
TEST(Import, SaysWhichGlyphsSetTheScale) {
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, TRUETYPE_SOURCE.c_str(), 0, &face), 0);
    long left = 0;
    long right = 0;
    int32_t left_code = 0;
    int32_t right_code = 0;
    for (int32_t code = 'A'; code <= 'Z'; ++code) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_NO_SCALE), 0);
        FT_BBox box;
        FT_Outline_Get_BBox(&face->glyph->outline, &box);
        const long far_right = std::max<long>(box.xMax, face->glyph->metrics.horiAdvance);
        if (far_right > right) {
            right = far_right;
            right_code = code;
        }
        if (box.xMin < left) {
            left = box.xMin;
            left_code = code;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.4g", 15.0 / double(right - left));
    const std::string from =
        left_code == 0 ? "the origin" : std::to_string(left_code) + " '" + char(left_code) + "'";
    TempDir dir;
    const ToolResult result =
        font_tool({"import", TRUETYPE_SOURCE, dir.file("narrow.qfont"), "--type", "bezier",
                   "--grid", "16x64", "--chars", "'A'-'Z'"});
    EXPECT_EQ(result.out, dir.file("narrow.qfont") +
                              ": 26 glyphs, 65 to 90, grid 16 x 64, 0 of them empty, scale " +
                              scale + " grid units per font unit, set by the width from " + from +
                              " to " + std::to_string(right_code) + " '" + char(right_code) +
                              "'\n");
    // At the usual grid the font's own ascender and descender set it.
    const ToolResult usual =
        font_tool({"import", TRUETYPE_SOURCE, dir.file("usual.qfont"), "--type", "bezier"});
    EXPECT_NE(usual.out.find(" grid units per font unit, set by the height from the descender "
                             "to the ascender\n"),
              std::string::npos)
        << usual.out;
}

// U+0378 is not in DejaVu Sans: a font of nothing but empty glyphs is
// refused unless asked for; one character that the source has is enough.
TEST(Import, RefusesAFontOfOnlyMissingCharactersUnlessAllowed) {
    TempDir dir;
    const std::string out = dir.file("out.qfont");
    const ToolResult refused =
        font_tool({"import", TRUETYPE_SOURCE, out, "--type", "lines", "--chars", "0x378"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("none of the characters 888 to 888 is in"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(dir.entries().empty());

    const ToolResult allowed = font_tool(
        {"import", TRUETYPE_SOURCE, out, "--type", "lines", "--chars", "0x378", "--allow-empty"});
    EXPECT_EQ(allowed.exit_status, 0) << allowed.err;
    const FontView font(read_file(out));
    EXPECT_EQ(font.header.glyph_count(), 1);
    EXPECT_TRUE(toolkit::paths_of_record(font.format(), font.record(0), 0).empty());

    const std::string partly = dir.file("partly.qfont");
    EXPECT_EQ(
        font_tool({"import", TRUETYPE_SOURCE, partly, "--type", "lines", "--chars", "0x377-0x378"})
            .exit_status,
        0);
}

// A collection of DejaVu Sans and DejaVu Sans Mono made here: each face
// imports as its own file does, and a face past the last is refused.
TEST(Import, TakesTheFaceOfACollectionThatIsAskedFor) {
    TempDir dir;
    const std::string collection = dir.file("pair.ttc");
    write_file(collection, font_collection({read_file(TRUETYPE_SOURCE), read_file(MONO_SOURCE)}));
    const auto import = [&](const std::string& source, const std::string& out,
                            std::vector<std::string> more) {
        std::vector<std::string> args = {"import", source, dir.file(out), "--type", "bezier"};
        args.insert(args.end(), more.begin(), more.end());
        const ToolResult result = font_tool(args);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        return read_file(dir.file(out));
    };
    const auto sans = import(TRUETYPE_SOURCE, "sans.qfont", {});
    const auto mono = import(MONO_SOURCE, "mono.qfont", {});
    EXPECT_NE(sans, mono);
    EXPECT_EQ(import(collection, "first.qfont", {}), sans);
    EXPECT_EQ(import(collection, "face0.qfont", {"--face-index", "0"}), sans);
    EXPECT_EQ(import(collection, "face1.qfont", {"--face-index", "1"}), mono);

    const std::vector<std::string> before = dir.entries();
    for (const auto& [source, index, said] :
         {std::tuple<std::string, const char*, const char*>{collection, "2", "holds 2 faces"},
          {TRUETYPE_SOURCE, "1", "holds 1 face,"}}) {
        const ToolResult result = font_tool(
            {"import", source, dir.file("none.qfont"), "--type", "bezier", "--face-index", index});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        EXPECT_EQ(dir.entries(), before);
    }
}

} // namespace
} // namespace quilmar::test
