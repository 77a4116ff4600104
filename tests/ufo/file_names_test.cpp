// The file names of a UFO's glyphs: upper case marked for file systems that
// ignore case, characters and device names that some systems forbid
// escaped, names cut to 255 bytes, and clashes counted apart.
#include <gtest/gtest.h>

#include "ufo/file_names.hpp"

namespace quilmar::ufo {
namespace {

TEST(UfoFileNames, FollowTheUserNameConvention) {
    const struct {
        const char* user_name;
        const char* file_name;
    } cases[] = {
        {"a", "a.glif"},
        {"A", "A_.glif"},
        {"AE", "A_E_.glif"},
        {"aE", "aE_.glif"},
        {"uni004A", "uni004A_.glif"},
        {"A.alt", "A_.alt.glif"},
        {".notdef", "_notdef.glif"},
        {"a.", "a..glif"},
        {"con", "_con.glif"},
        {"CON", "C_O_N_.glif"},
        {"com1.alt", "_com1.alt.glif"},
        {"alt.lpt9", "alt._lpt9.glif"},
        {"clock$", "_clock$.glif"},
        {"console", "console.glif"},
        {"a\"*+/:<>?[\\]|b", "a____________b.glif"},
        {"tab\tdel\x7f", "tab_del_.glif"},
    };
    for (const auto& c : cases) {
        TakenFileNames taken;
        EXPECT_EQ(user_name_to_file_name(c.user_name, taken, "", ".glif"), c.file_name)
            << c.user_name;
    }
}

TEST(UfoFileNames, LeadingDotIsKeptAfterAPrefix) {
    TakenFileNames taken;
    EXPECT_EQ(user_name_to_file_name(".hidden", taken, "glyphs", ""), "glyphs.hidden");
}

// "A" and "a_" both come to "a_" once case is ignored; the second takes a
// counter, and the next free one when the first count is taken as well.
TEST(UfoFileNames, ClashesIgnoringCaseAreCountedApart) {
    TakenFileNames taken;
    EXPECT_EQ(user_name_to_file_name("A", taken, "", ".glif"), "A_.glif");
    EXPECT_EQ(user_name_to_file_name("a_", taken, "", ".glif"), "a_000000000000001.glif");
    taken.insert("b_000000000000001.glif");
    EXPECT_EQ(user_name_to_file_name("B", taken, "", ".glif"), "B_.glif");
    EXPECT_EQ(user_name_to_file_name("b_", taken, "", ".glif"), "b_000000000000002.glif");
    EXPECT_EQ(taken.count("b_000000000000002.glif"), 1u);
}

// The whole file name stays within 255 bytes, counter and suffix included.
TEST(UfoFileNames, LongNamesAreCutTo255Bytes) {
    TakenFileNames taken;
    const std::string long_name(300, 'x');
    EXPECT_EQ(user_name_to_file_name(long_name, taken, "", ".glif"),
              std::string(250, 'x') + ".glif");
    EXPECT_EQ(user_name_to_file_name(long_name + "y", taken, "", ".glif"),
              std::string(235, 'x') + "000000000000001.glif");
    // Marking upper case doubles the name before it is cut.
    std::string marked;
    for (int i = 0; i < 125; ++i) {
        marked += "Z_";
    }
    EXPECT_EQ(user_name_to_file_name(std::string(200, 'Z'), taken, "", ".glif"), marked + ".glif");
}

} // namespace
} // namespace quilmar::ufo
