// quilmar-font export: a font as a UFO 3 font source. The UFO is checked
// as text on a small font, read by a UFO reader with its validation on, and
// compiled by FontForge into an OpenType font whose glyphs FreeType draws as
// quilmar-font draws the font's own; a failed export leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/png_file.hpp"
#include "imaging/sheet_raster.hpp"
#include "support/opentype_font.hpp"
#include "support/picture_compare.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/path_commands.hpp"
#include "toolkit/paths_font.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

namespace fs = std::filesystem;
using toolkit::FontView;
using toolkit::GlyphPaths;
using toolkit::Path;
using toolkit::Segment;

// A file that cannot be opened gives an empty text, so a missing output shows up as a failed
// comparison.
std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names only, one level deep, and sorted because a directory iterator gives its entries in no
// fixed order.
std::vector<std::string> entries_of(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ToolResult run_program(const std::string& program, std::vector<std::string> args) {
    ToolRun run;
    run.program = program;
    run.args = std::move(args);
    return run_tool(run);
}

// The program's full path on PATH, or nothing.
std::string on_path(const std::string& program) {
    // PATH may be unset, which gives a null pointer; the empty text then yields no directory and
    // the search finds nothing.
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = directory + "/" + program;
        // An empty entry between two colons is passed over, or the candidate would become "/" and
        // the program, in the root directory.
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// A Python that has both UFO readers; the one on PATH may be another
// installation than the system's.
std::string python_with_ufo_readers() {
    // The Python on PATH comes first. One command imports both readers, so an installation that
    // has only one of them is passed over, and an empty result makes the caller skip its test.
    for (const std::string& python : {on_path("python3"), std::string("/usr/bin/python3")}) {
        if (!python.empty() &&
            run_program(python, {"-c", "import fontTools.ufoLib, ufoLib2"}).exit_status == 0) {
            return python;
        }
    }
    return "";
}

// Reads the UFO with both readers, validating, and fails on any warning
// that either gives (through Python's warnings or its logging); prints the
// glyph count and the units per em.
const char* const UFO_READING = R"(
import logging, sys, warnings
warnings.simplefilter("error")
logged = []
class Keep(logging.Handler):
    def emit(self, record):
        logged.append(record.getMessage())
logging.getLogger().addHandler(Keep(logging.WARNING))
from fontTools.ufoLib import UFOReader
from fontTools.pens.recordingPen import RecordingPointPen
import ufoLib2
reader = UFOReader(sys.argv[1], validate=True)
reader.readInfo(ufoLib2.objects.Info())
glyphs = reader.getGlyphSet(validateRead=True)
for name in glyphs.keys():
    glyphs.readGlyph(name, None, RecordingPointPen(), validate=True)
font = ufoLib2.Font.open(sys.argv[1], lazy=False, validate=True)
if logged:
    sys.exit("\n".join(logged))
print(len(font), font.info.unitsPerEm)
)";

// Sorted, so that the samples are gone through in the same order on every machine.
std::vector<std::string> sample_fonts() {
    std::vector<std::string> fonts;
    for (const auto& entry : fs::directory_iterator(std::string(QUILMAR_SOURCE_DIR) + "/samples")) {
        if (entry.path().extension() == ".qfont") {
            fonts.push_back(entry.path().string());
        }
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// Drops the directory and the extension, so samples/digits-linear.qfont gives digits-linear, the
// base for the names of all files made from that font.
std::string stem(const std::string& path) {
    return fs::path(path).stem().string();
}

ToolResult export_font(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"export"};
    all.insert(all.end(), args.begin(), args.end());
    return font_tool(all);
}

// A Bezier font on a grid 10 wide and 12 high, codes -1 to 1: an empty
// glyph; a closed contour of lines and a curve with an open line beside it;
// an open curve.
std::vector<uint8_t> small_font() {
    // The last segment comes back to the start (1, 1), which makes the contour closed; the two
    // paths after it end elsewhere and stay open.
    const Path closed{
        {1, 1}, {{false, {}, {}, {8, 1}}, {true, {8, 5}, {5, 9}, {1, 9}}, {false, {}, {}, {1, 1}}}};
    const Path open_line{{3, 3}, {{false, {}, {}, {4, 6}}}};
    const Path open_curve{{2, 2}, {{true, {2, 8}, {8, 8}, {8, 2}}}};
    // Three codes, -1, 0 and 1, take the three glyphs in order, so the empty one belongs to -1.
    return toolkit::font_of_paths({FontType::FONT_BEZIER, -1, 1, 10, 12},
                                  {{}, {closed, open_line}, {open_curve}});
}

// The closed contour has no "move" point: its start (1, 1) comes last, as the end of the closing
// line, and is not written twice. The open one begins with a "move". The points without a type are
// the curve's control points.
const char* const SMALL_GLYPH_0 = R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="uni0000" format="2">
  <advance width="10" />
  <unicode hex="0000" />
  <outline>
    <contour>
      <point x="8" y="1" type="line" />
      <point x="8" y="5" />
      <point x="5" y="9" />
      <point x="1" y="9" type="curve" />
      <point x="1" y="1" type="line" />
    </contour>
    <contour>
      <point x="3" y="3" type="move" />
      <point x="4" y="6" type="line" />
    </contour>
  </outline>
</glyph>
)";

// An open curve keeps its start as a "move", followed by two control points and the end that
// carries the type "curve".
const char* const SMALL_GLYPH_1 = R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="uni0001" format="2">
  <advance width="10" />
  <unicode hex="0001" />
  <outline>
    <contour>
      <point x="2" y="2" type="move" />
      <point x="2" y="8" />
      <point x="8" y="8" />
      <point x="8" y="2" type="curve" />
    </contour>
  </outline>
</glyph>
)";

// A negative code has no Unicode value, so the element for it is left out and the name spells the
// minus sign. With no contours there is no outline element either.
const char* const SMALL_GLYPH_MINUS_1 = R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="code_minus1" format="2">
  <advance width="10" />
</glyph>
)";

// The head shared by the four property lists compared below. The comparisons are byte for byte, so
// the line break at its end matters.
const char* const PLIST_START = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)";

TEST(Export, WritesEachGlyphAsItsGlifFile) {
    TempDir dir;
    write_file(dir.file("small.qfont"), small_font());
    // The ampersand in the family name is there to be escaped: fontinfo.plist must hold it as
    // &amp;.
    const ToolResult named = export_font({dir.file("small.qfont"), dir.file("named.ufo"),
                                          "--family", "Small & Co", "--style", "Bold"});
    ASSERT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, "");
    const fs::path ufo = dir.path() / "named.ufo";
    // Exact lists of entries, so a stray file in the UFO fails the test as much as a missing one.
    EXPECT_EQ(entries_of(ufo), (std::vector<std::string>{"fontinfo.plist", "glyphs",
                                                         "layercontents.plist", "metainfo.plist"}));
    EXPECT_EQ(entries_of(ufo / "glyphs"),
              (std::vector<std::string>{"code_minus1.glif", "contents.plist", "uni0000.glif",
                                        "uni0001.glif"}));
    EXPECT_EQ(text_of(ufo / "glyphs/uni0000.glif"), SMALL_GLYPH_0);
    EXPECT_EQ(text_of(ufo / "glyphs/uni0001.glif"), SMALL_GLYPH_1);
    EXPECT_EQ(text_of(ufo / "glyphs/code_minus1.glif"), SMALL_GLYPH_MINUS_1);
    EXPECT_EQ(text_of(ufo / "glyphs/contents.plist"), std::string(PLIST_START) + R"(  <dict>
    <key>code_minus1</key>
    <string>code_minus1.glif</string>
    <key>uni0000</key>
    <string>uni0000.glif</string>
    <key>uni0001</key>
    <string>uni0001.glif</string>
  </dict>
</plist>
)");
    // The em and the ascender are both the grid's height, 12, and the descender is 0, so one font
    // unit is one grid unit.
    EXPECT_EQ(text_of(ufo / "fontinfo.plist"), std::string(PLIST_START) + R"(  <dict>
    <key>familyName</key>
    <string>Small &amp; Co</string>
    <key>styleName</key>
    <string>Bold</string>
    <key>unitsPerEm</key>
    <integer>12</integer>
    <key>ascender</key>
    <integer>12</integer>
    <key>descender</key>
    <integer>0</integer>
  </dict>
</plist>
)");
    EXPECT_EQ(text_of(ufo / "metainfo.plist"), std::string(PLIST_START) + R"(  <dict>
    <key>creator</key>
    <string>quilmar-font</string>
    <key>formatVersion</key>
    <integer>3</integer>
  </dict>
</plist>
)");
    EXPECT_EQ(text_of(ufo / "layercontents.plist"), std::string(PLIST_START) + R"(  <array>
    <array>
      <string>public.default</string>
      <string>glyphs</string>
    </array>
  </array>
</plist>
)");
    // Without names given: the font's file name, and the regular style.
    ASSERT_EQ(export_font({dir.file("small.qfont"), dir.file("plain.ufo")}).exit_status, 0);
    // The family name comes from the file's name without its extension: small.qfont gives "small".
    const std::string info = text_of(dir.file("plain.ufo/fontinfo.plist"));
    EXPECT_NE(info.find("<string>small</string>\n    <key>styleName</key>\n    "
                        "<string>Regular</string>"),
              std::string::npos)
        << info;
}

TEST(Export, UfoReadersReadTheExportsWithoutAWarning) {
    const std::string python = python_with_ufo_readers();
    if (python.empty()) {
        GTEST_SKIP() << "no python3 with fontTools.ufoLib and ufoLib2 (Debian: python3-fonttools, "
                        "python3-ufolib2)";
    }
    TempDir dir;
    // The small font adds a glyph without a Unicode value and open curves.
    write_file(dir.file("small.qfont"), small_font());
    std::vector<std::string> fonts = sample_fonts();
    fonts.push_back(dir.file("small.qfont"));
    for (const std::string& font : fonts) {
        SCOPED_TRACE(font);
        const std::string ufo = dir.file(stem(font) + ".ufo");
        ASSERT_EQ(export_font({font, ufo}).exit_status, 0);
        const FontView view(read_file(font));
        // The script stops at the first Python warning and exits with the collected text if
        // anything was logged, so the status and an empty standard error together stand for a
        // reading without complaint.
        const ToolResult read = run_program(python, {"-c", UFO_READING, ufo});
        EXPECT_EQ(read.exit_status, 0) << read.err;
        EXPECT_EQ(read.err, "");
        // The expected numbers come from the font and not from the UFO. The small font, with three
        // codes on a grid 12 high, must give "3 12".
        EXPECT_EQ(read.out, std::to_string(view.header.glyph_count()) + " " +
                                std::to_string(view.header.grid_height) + "\n");
    }
}

// One font unit is `unit` pixels on the sheet and in the OpenType picture.
int even_unit_for(const FontHeader& header) {
    // The longer side of the grid sets the scale, about 256 pixels for it. A grid 24 wide and 36
    // high gives 256 / 36 = 7, and clearing the lowest bit makes that 6. Even units keep the
    // half-unit margin a whole number of pixels. A side longer than 128 would come out as 0, which
    // the lower bound raises to 2.
    const int longest = std::max<int>(header.grid_width, header.grid_height);
    return std::max(2, (256 / longest) & ~1);
}

// The OpenType font's glyph as quilmar-font's sheet with --fill draws the
// source glyph: filled when every contour closes, as FreeType fills it;
// else each contour the source leaves open stroked, without the closing
// line that an OpenType contour always has, and the others filled.
GreyImage drawn_from_opentype(const OpenTypeFont& opentype, uint32_t code, const GlyphPaths& source,
                              int unit, const toolkit::PixelBox& box) {
    // This also holds for a glyph without contours, so an empty one takes the same way as a filled
    // one.
    if (std::all_of(source.begin(), source.end(), [](const Path& p) { return p.closed(); })) {
        return opentype.filled_glyph(code, unit, box.width, box.height);
    }
    const GlyphPaths compiled = opentype.glyph_paths(code);
    // Contours are paired by their index below, so both sides must have the same number. The check
    // does not stop the function, which is why the loop runs only to the smaller of the two.
    EXPECT_EQ(compiled.size(), source.size()) << "contours of character " << code;
    toolkit::Shape filled;
    // Puts the grid's origin half a unit in from the left and half a unit up from the bottom, rows
    // being counted from the top. With a unit of 6 that is 3 pixels each way.
    filled.placement = {unit / 2.0, box.height - unit / 2.0, double(unit), true};
    filled.paint = toolkit::Paint::FILL;
    toolkit::Shape stroked = filled;
    stroked.paint = toolkit::Paint::STROKE;
    // Three quarters of a unit, but at least one pixel: a unit of 6 gives 4.5 and the smallest
    // unit, 2, gives 1.5.
    stroked.stroke_width = std::max(1.0, 0.75 * unit);
    for (size_t k = 0; k < std::min(compiled.size(), source.size()); ++k) {
        Path contour = compiled[k];
        // The source decides, not the compiled contour, which is closed in every case.
        if (source[k].closed()) {
            filled.paths.push_back(contour);
        } else {
            // Takes off the closing line back to the start, so that the stroke covers just what
            // the source draws.
            contour.segments.pop_back();
            stroked.paths.push_back(contour);
        }
    }
    return imaging::rasterize_sheet({box.width, box.height, {filled, stroked}});
}

TEST(Export, FontForgeCompilesTheSamplesIntoFontsThatDrawAlike) {
    const std::string fontforge = on_path("fontforge");
    if (fontforge.empty()) {
        GTEST_SKIP() << "no fontforge on PATH (Debian: fontforge-nox)";
    }
    TempDir dir;
    for (const std::string& font : sample_fonts()) {
        SCOPED_TRACE(font);
        const std::string ufo = dir.file(stem(font) + ".ufo");
        const std::string otf = dir.file(stem(font) + ".otf");
        ASSERT_EQ(export_font({font, ufo}).exit_status, 0);
        // The script is in FontForge's own language; $1 and $2 are the two arguments after it, the
        // UFO to open and the font to write, whose format follows from its extension.
        const ToolResult compiled =
            run_program(fontforge, {"-lang=ff", "-c", "Open($1); Generate($2)", ufo, otf});
        ASSERT_EQ(compiled.exit_status, 0) << compiled.err;
        const FontView view(read_file(font));
        const FontHeader& header = view.header;
        const OpenTypeFont opentype(otf);
        // With an em as high as the grid, coordinates in both fonts can be compared without
        // scaling.
        EXPECT_EQ(opentype.units_per_em(), header.grid_height);
        const int unit = even_unit_for(header);
        // Chosen so that the sheet's own division comes out at the wanted unit: 6 pixels on a grid
        // 24 by 36 make a size of 6 * 36 = 216.
        const int size = unit * std::max<int>(header.grid_width, header.grid_height);
        const std::string sheet_file = dir.file(stem(font) + ".png");
        const ToolResult rendered =
            font_tool({"render", font, "-o", sheet_file, "--fill", "--size", std::to_string(size)});
        ASSERT_EQ(rendered.exit_status, 0) << rendered.err;
        const GreyImage sheet = imaging::read_png(sheet_file);
        const toolkit::SheetGeometry geometry(header, nullptr, header.glyph_count(), size);
        // If the sheet settled on another unit, the two pictures would differ in scale and each
        // overlap below would be meaningless.
        ASSERT_EQ(geometry.unit(), unit);
        for (int32_t k = 0; k < header.glyph_count(); ++k) {
            // Glyphs are stored in the order of their codes, so glyph k has the first code plus k.
            // The cast needs codes that are not negative, which holds for fonts whose characters
            // all have a Unicode value.
            const auto code = static_cast<uint32_t>(header.first_char + k);
            SCOPED_TRACE("character " + std::to_string(code));
            ASSERT_TRUE(opentype.has_character(code));
            EXPECT_EQ(opentype.advance_width(code), header.grid_width);
            const toolkit::PixelBox box = geometry.grid_box(k, false);
            // The source paths are needed only to tell closed contours from open ones; what gets
            // drawn are the compiled ones.
            const GlyphPaths source = toolkit::paths_of_record(view.format(), view.record(k), k);
            const GreyImage ours = cut(sheet, box);
            const GreyImage theirs = drawn_from_opentype(opentype, code, source, unit, box);
            // Less than a full overlap is allowed, since two different rasterizers may shade the
            // pixels along an edge differently.
            EXPECT_GE(ink_overlap(ours, theirs), 0.95);
        }
    }
}

TEST(Export, RefusesBadInputLeavingNothingBehind) {
    TempDir dir;
    const std::string digits = sample_font("digits-bezier");
    write_file(dir.file("not-a-font.qfont"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::vector<uint8_t> whole = read_file(digits);
    // The offset table starts at byte 12 with four bytes an entry. Ten digits need 11 entries, up
    // to byte 56, so 30 bytes end in the middle of it.
    write_file(dir.file("cut.qfont"), std::vector<uint8_t>(whole.begin(), whole.begin() + 30));
    // The end of the last glyph's data, offset table entry 10, far beyond
    // the file: nine glyphs are written before the last does not decode.
    std::vector<uint8_t> last_broken = whole;
    // Byte 12 + 4 * 10 + 2 = 54, the third of the last entry's four. The other entries stay whole,
    // so only the last digit, code 57, fails.
    last_broken[12 + 4 * 10 + 2] = 0x7F;
    write_file(dir.file("last-broken.qfont"), last_broken);
    // An older output with one file in it, to show that neither a refusal nor a forced export that
    // fails touches it.
    fs::create_directory(dir.file("old.ufo"));
    write_file(dir.file("old.ufo/kept"), {'o', 'l', 'd'});
    // A directory that holds the font to be exported. Replacing it with --force would delete the
    // source, also when the path to the font is written in a roundabout way.
    fs::create_directory(dir.file("holder"));
    write_file(dir.file("holder/font.qfont"), whole);
    const std::vector<std::string> before = dir.entries();
    const struct {
        std::vector<std::string> args;
        const char* said;
        // The defaults leave the size of files and the working directory alone; just the last two
        // cases set one of them.
        long file_size_limit = -1;
        std::string cwd = "";
    } cases[] = {
        {{dir.file("not-a-font.qfont"), dir.file("out.ufo")}, "is no font: it does not begin"},
        {{dir.file("cut.qfont"), dir.file("out.ufo")}, "ends inside its offset table"},
        {{dir.file("last-broken.qfont"), dir.file("out.ufo")}, "character 57 does not decode"},
        {{dir.file("missing.qfont"), dir.file("out.ufo")}, "cannot open"},
        {{digits, dir.file("no/such/dir/out.ufo")}, "cannot make a directory beside"},
        {{digits, dir.file("old.ufo")}, "exists; --force replaces it"},
        {{dir.file("last-broken.qfont"), dir.file("old.ufo"), "--force"}, "does not decode"},
        {{dir.file("cut.qfont"), dir.file("cut.qfont"), "--force"}, "is the font itself"},
        {{dir.file("holder/font.qfont"), dir.file("holder"), "--force"}, "or holds it"},
        {{"holder/../holder/font.qfont", dir.file("holder"), "--force"},
         "or holds it",
         -1,
         dir.path().string()},
        {{digits, dir.file("out.ufo")}, "File too large", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // Built by hand and not through export_font, because some cases need a limit on the file
        // size or a working directory of their own.
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = {"export"};
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        run.file_size_limit = c.file_size_limit;
        run.cwd = c.cwd;
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the tool's name.
        EXPECT_EQ(result.err.rfind("quilmar-font: ", 0), 0u) << result.err;
        EXPECT_EQ(dir.entries(), before);
        // The list of dir's entries shows only the top level, so the content of the old output is
        // checked by itself.
        EXPECT_EQ(entries_of(dir.path() / "old.ufo"), std::vector<std::string>{"kept"});
    }
}

TEST(Export, ReplacesAnExistingOutputOnlyWithForceAndWhole) {
    TempDir dir;
    const std::string digits = sample_font("digits-linear");
    // The old output is once a directory and once a plain file, and a directory must take the
    // place of either.
    for (const char* old : {"old-dir.ufo", "old-file.ufo"}) {
        SCOPED_TRACE(old);
        const std::string out = dir.file(old);
        if (std::string(old) == "old-dir.ufo") {
            fs::create_directory(out);
            write_file(out + "/kept", {'o', 'l', 'd'});
        } else {
            write_file(out, {'o', 'l', 'd'});
        }
        const ToolResult replaced = export_font({digits, out, "--force"});
        ASSERT_EQ(replaced.exit_status, 0) << replaced.err;
        ASSERT_TRUE(fs::is_directory(out));
        // The old file "kept" is gone: the directory is replaced as a whole and not written into.
        EXPECT_EQ(entries_of(out),
                  (std::vector<std::string>{"fontinfo.plist", "glyphs", "layercontents.plist",
                                            "metainfo.plist"}));
        // Ten digits and contents.plist.
        EXPECT_EQ(entries_of(fs::path(out) / "glyphs").size(), 11u);
    }
    // A name with a slash after it names the same entry.
    ASSERT_EQ(export_font({digits, dir.file("slash.ufo") + "/"}).exit_status, 0);
    EXPECT_TRUE(fs::exists(dir.file("slash.ufo/metainfo.plist")));
    // Nothing else may be left in dir, such as a directory used while writing or the old output
    // under another name.
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"old-dir.ufo", "old-file.ufo", "slash.ufo"}));
}

// Makes a directory that no one may write in, root included where the file
// system can mark it immutable; gives it back when done.
class UnwritableDirectory {
  public:
    explicit UnwritableDirectory(const std::string& path) : path_(path) {
        fs::create_directory(path_);
        // The mode has to change before the immutable flag is set, as an immutable directory no
        // longer accepts a new mode.
        chmod(path_.c_str(), 0555);
        set_immutable(true);
    }
    ~UnwritableDirectory() {
        // Undone in the reverse order for the same reason. Without this the temporary directory
        // around it could not be removed.
        set_immutable(false);
        chmod(path_.c_str(), 0755);
    }
    // A copy would unlock the directory when it went away, while the first object still counts on
    // it being locked.
    UnwritableDirectory(const UnwritableDirectory&) = delete;
    UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;

    // Finds out by trying, since the mode bits do not hold root back and not every file system
    // knows the immutable flag. A probe that succeeds is removed again, leaving the directory
    // empty.
    bool really_unwritable() const {
        const std::string probe = path_ + "/probe";
        if (mkdir(probe.c_str(), 0700) == 0) {
            rmdir(probe.c_str());
            return false;
        }
        return true;
    }

  private:
    void set_immutable(bool on) {
        // For other users the mode 0555 is enough, and setting the flag takes a privilege they
        // normally lack.
        if (geteuid() != 0) {
            return;
        }
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flags are read first and only this one bit is changed, so the directory keeps
            // its others. Failures are not reported here; really_unwritable shows whether the lock
            // took hold.
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    std::string path_;
};

TEST(Export, AnUnwritableOutputDirectoryIsReported) {
    TempDir dir;
    // Declared after dir, so it is destroyed first and the directory is writable again by the time
    // dir cleans up.
    const UnwritableDirectory locked(dir.file("locked"));
    if (!locked.really_unwritable()) {
        GTEST_SKIP() << "this process may write in any directory here";
    }
    const ToolResult result =
        export_font({sample_font("digits-bezier"), dir.file("locked/out.ufo")});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("cannot make a directory beside " + dir.file("locked/out.ufo")),
              std::string::npos)
        << result.err;
    // Mode 0555 still allows reading, so the directory can be listed while it is locked.
    EXPECT_TRUE(entries_of(dir.file("locked")).empty());
}

} // namespace
} // namespace quilmar::test
