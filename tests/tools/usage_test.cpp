// quilmar-font's command line: help for the program and each command, and
// every command's bad usage ending with status 2 and a word on standard
// error.
#include <gtest/gtest.h>

#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// Each entry is looked up in the program's help and also run as a command, so it must be spelled
// as its subcommand is. A new command goes unchecked by the first test until it is added here.
const char* const COMMANDS[] = {"info",   "show",   "check",  "decompile", "compile", "rotate",
                                "import", "render", "export", "diff",      "coverage"};

TEST(Usage, HelpNamesEveryCommandAndEachCommandExplainsItself) {
    const ToolResult help = font_tool({"help"});
    EXPECT_EQ(help.exit_status, 0);
    for (const char* command : COMMANDS) {
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos)
            << command << "\n"
            << help.out;
        // Both ways to ask, "help info" and "info --help", must pass the same checks.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"help", command}, {command, "--help"}}) {
            const ToolResult own = font_tool(args);
            EXPECT_EQ(own.exit_status, 0);
            EXPECT_NE(own.out.find(std::string("Usage: quilmar-font ") + command),
                      std::string::npos)
                << own.out;
            // Its own exit statuses, not the program's footer.
            EXPECT_NE(own.out.find("Exit status"), std::string::npos) << own.out;
            EXPECT_NE(own.out.find("2 for bad usage"), std::string::npos) << own.out;
            EXPECT_EQ(own.out.find("Each command's help"), std::string::npos) << own.out;
        }
    }
}

TEST(Usage, BadUsageGivesStatusTwo) {
    const std::string font = sample_font("digits-linear");
    // Each entry holds the arguments after the program's name, so the empty one is a bare call.
    // Besides missing and surplus arguments there are values outside their range (--face-index
    // -1), text where a number belongs, and standard input named twice.
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate", font},
        {"--bogus"},
        {"help", "frobnicate"},
        {"info"},
        {"info", font, "--yaml"},
        {"info", "-", "-"},
        {"show"},
        {"show", font, "one"},
        {"show", font, "'AB'"},
        {"check"},
        {"check", "-", font, "-"},
        {"check", font, "--yaml"},
        {"decompile"},
        {"decompile", font, "-o"},
        {"compile", "text.qtext"},
        {"compile", "-o", "font.qfont"},
        {"rotate"},
        {"rotate", font},
        {"rotate", font, "out.qfont", "third.qfont"},
        {"rotate", "--turns", "4", font, "out.qfont"},
        {"rotate", "--turns", "two", font, "out.qfont"},
        {"rotate", "--out-dir"},
        {"rotate", "--out-dir", "dir"},
        {"export"},
        {"export", font},
        {"export", font, "out.ufo", "third.ufo"},
        {"export", font, "out.ufo", "--family"},
        {"import", font, "out.qfont", "--type", "lines", "--face-index", "-1"},
        {"import", font, "out.qfont", "--type", "lines", "--face-index", "one"},
        {"coverage"},
        {"coverage", font, font},
        {"coverage", font, "--face-index", "-1"},
        {"diff"},
        {"diff", font},
        {"diff", font, font, font},
        {"diff", font, font, "--size", "0"},
        {"diff", font, font, "--render"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const std::string& arg : args) {
            line += " " + arg;
        }
        // The trace adds the joined arguments to a failure's report, since the expectations below
        // are the same for every case.
        SCOPED_TRACE(line);
        const ToolResult result = font_tool(args);
        EXPECT_EQ(result.exit_status, 2);
        // Nothing may reach standard output, where a pipe would take it for a result; the reason
        // belongs on standard error.
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(result.err.empty());
    }
}

TEST(Usage, AnUnknownCommandIsNamed) {
    const ToolResult result = font_tool({"frobnicate"});
    // The whole message is compared, so a change to its wording, quotes or final line break fails
    // here.
    EXPECT_EQ(result.err,
              "quilmar-font: no command \"frobnicate\"; \"quilmar-font help\" lists them\n");
    EXPECT_EQ(result.exit_status, 2);
}

} // namespace
} // namespace quilmar::test
