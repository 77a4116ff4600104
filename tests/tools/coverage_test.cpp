// quilmar-font coverage: the runs of codes that a source font's Unicode
// character map holds, as FreeType's own walk of the map finds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "imaging/freetype_library.hpp"
#include "support/font_collection.hpp"
#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// Parses the lines that quilmar-font coverage prints into runs of codes, expands them to a set and
// compares it with the set that FreeType yields for the same font file. The other tests join two
// fonts into one collection, to see which face is read, and feed the command sources it must
// refuse. Expected texts such as the first run's bounds rest on the installed DejaVu fonts.
const std::string SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Collects the codes of face 0 by stepping through its Unicode map. A glyph index of 0 marks the
// end of the walk, so the loop tests glyph and not code. The face is released before the library
// object goes out of scope, as the library must outlive it.
std::set<uint32_t> mapped_codes(const std::string& source) {
    const imaging::FreeTypeLibrary library;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library.get(), source.c_str(), 0, &face), 0);
    EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    std::set<uint32_t> codes;
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
         code = FT_Get_Next_Char(face, code, &glyph)) {
        codes.insert(static_cast<uint32_t>(code));
    }
    FT_Done_Face(face);
    return codes;
}

// Both ends belong to the run, so a single character has first equal to last. The block stays
// empty when the line names none.
struct CodeRun {
    unsigned first = 0;
    unsigned last = 0;
    std::string block;
};

// "U+0020-U+007E  95 characters  Basic Latin" or "U+00AD  1 character ...".
CodeRun run_of(const std::string& line) {
    CodeRun run;
    unsigned count = 0;
    int used = 0;
    // sscanf does not count %n, so 3 means that both codes and the count were read. For "U+00AD  1
    // character" it stops at the missing dash, and the singular form is tried instead. If the word
    // after the count does not match, used stays 0 and the check for two spaces below fails.
    if (std::sscanf(line.c_str(), "U+%X-U+%X  %u characters%n", &run.first, &run.last, &count,
                    &used) != 3) {
        EXPECT_EQ(std::sscanf(line.c_str(), "U+%X  1 character%n", &run.first, &used), 1) << line;
        run.last = run.first;
        count = 1;
    }
    // The printed count must agree with the bounds: 0x7E - 0x20 + 1 = 95.
    EXPECT_EQ(count, run.last - run.first + 1) << line;
    if (static_cast<size_t>(used) < line.size()) {
        EXPECT_EQ(line.substr(used, 2), "  ") << line;
        run.block = line.substr(used + 2);
    }
    return run;
}

TEST(Coverage, ListsTheRunsOfFreeTypesCharacterMap) {
    const ToolResult result = font_tool({"coverage", SANS});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::istringstream lines(result.out);
    std::vector<CodeRun> runs;
    std::string line;
    std::string totals;
    while (std::getline(lines, line)) {
        // The first line that is no run is taken as the totals, and the check after the loop makes
        // sure that it is also the last line. Without a totals line the string stays empty and the
        // final comparison fails.
        if (line.rfind("U+", 0) != 0) {
            totals = line;
            break;
        }
        runs.push_back(run_of(line));
    }
    EXPECT_FALSE(std::getline(lines, line)) << "after the totals: " << line;
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].first, 0x20u);
    EXPECT_EQ(runs[0].last, 0x7Eu);
    EXPECT_EQ(runs[0].block, "Basic Latin");
    // DejaVu Sans maps U+00A0 to U+024F without a gap: one run per block.
    for (const char* block : {"U+0020-U+007E  95 characters  Basic Latin\n",
                              "\nU+00A0-U+00FF  96 characters  Latin-1 Supplement\n"
                              "U+0100-U+017F  128 characters  Latin Extended-A\n"
                              "U+0180-U+024F  208 characters  Latin Extended-B\n"}) {
        EXPECT_NE(result.out.find(block), std::string::npos) << block;
    }

    std::set<uint32_t> listed;
    // Runs must ascend without overlap. Two may touch only where the block changes, as U+00FF and
    // U+0100 do; a split inside one block is an error.
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) {
            ASSERT_LT(runs[i - 1].last, runs[i].first) << "runs in order, apart";
            if (runs[i - 1].last + 1 == runs[i].first) {
                EXPECT_NE(runs[i - 1].block, runs[i].block) << "split only between blocks";
            }
        }
        for (uint32_t code = runs[i].first; code <= runs[i].last; ++code) {
            listed.insert(code);
        }
    }
    const std::set<uint32_t> mapped = mapped_codes(SANS);
    // Equal sets mean that no mapped code is missing and no unmapped one is listed.
    EXPECT_EQ(listed, mapped);
    EXPECT_EQ(totals, std::to_string(mapped.size()) + " characters in " +
                          std::to_string(runs.size()) + " ranges");
}

TEST(Coverage, TakesTheFaceOfACollectionThatIsAskedFor) {
    TempDir dir;
    const std::string collection = dir.file("pair.ttc");
    write_file(collection, font_collection({read_file(SANS), read_file(MONO)}));
    const ToolResult mono = font_tool({"coverage", MONO});
    const ToolResult sans = font_tool({"coverage", SANS});
    // The two fonts must differ in coverage, or the comparisons below could not tell which face
    // was read. Without --face-index the first face, index 0, is expected.
    ASSERT_NE(mono.out, sans.out);
    EXPECT_EQ(font_tool({"coverage", collection}).out, sans.out);
    EXPECT_EQ(font_tool({"coverage", collection, "--face-index", "1"}).out, mono.out);
}

TEST(Coverage, RefusesWhatItCannotRead) {
    TempDir dir;
    write_file(dir.file("text.ttf"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::vector<uint8_t> pair = font_collection({read_file(SANS), read_file(MONO)});
    write_file(dir.file("pair.ttc"), pair);
    write_file(dir.file("short.ttc"), std::vector<uint8_t>(pair.begin(), pair.begin() + 30));
    const std::vector<uint8_t> sans = read_file(SANS);
    // The iterator arithmetic needs a source font of at least 300000 bytes, just as the cut above
    // needs 30 bytes of the collection.
    write_file(dir.file("short.ttf"), std::vector<uint8_t>(sans.begin(), sans.begin() + 300000));
    // Two faces have the indexes 0 and 1, so 2 is the first one out of range. The comma in "holds
    // 1 face," pins the singular, which "holds 1 faces" would not match.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{dir.file("missing.ttf")}, "cannot open"},
        {{dir.file("bad-\xff.ttf")}, "cannot open"},
        {{dir.file("text.ttf")}, "FreeType knows no font format"},
        {{dir.file("short.ttf")}, "cannot open"},
        {{dir.file("short.ttc")}, "cannot open"},
        {{dir.path().string()}, "cannot open"},
        {{dir.file("pair.ttc"), "--face-index", "2"}, "holds 2 faces"},
        {{SANS, "--face-index", "1"}, "holds 1 face,"},
    };
    // Each refusal must leave standard output empty, with the reason on standard error.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"coverage"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = font_tool(args);
        EXPECT_EQ(result.exit_status, 1) << c.args[0];
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

} // namespace
} // namespace quilmar::test
