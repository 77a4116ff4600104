// File names in messages: what a terminal prints as itself stays, the rest
// is escaped so that a message stays one line and sends the terminal
// nothing.
#include <gtest/gtest.h>

#include "format/shown_name.hpp"

namespace quilmar::test {
namespace {

TEST(ShownName, EscapesWhatATerminalWouldNotPrintAsItself) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain-name_1.qfont", "plain-name_1.qfont"},
        {"a b\"c'.qfont", "a b\"c'.qfont"},
        {"back\\slash", "back\\\\slash"},
        {"line\nbreak\ttab\rreturn", "line\\nbreak\\ttab\\rreturn"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        // Bytes that are no UTF-8, each on its own; a character may follow.
        {"\xff\xfe", "\\xff\\xfe"},
        {"cut\xc3", "cut\\xc3"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"\x80stray", "\\x80stray"},
        {"\xc3\xc3\xa9", "\\xc3\xc3\xa9"},
        {"overlong\xc0\xaf\xe0\x80\xaf", "overlong\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {"past\xf4\x90\x80\x80", "past\\xf4\\x90\\x80\\x80"},
        {"last\xf4\x8f\xbf\xbf", "last\xf4\x8f\xbf\xbf"},
        // C1 controls, such as the one-byte CSI, well formed but escaped.
        {"csi\xc2\x9b"
         "31m",
         "csi\\xc2\\x9b31m"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_name(c.name), c.shown) << c.shown;
    }
}

} // namespace
} // namespace quilmar::test
