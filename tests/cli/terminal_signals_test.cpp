// Signals from the terminal: the replace question holds the terminal in raw
// mode, and every signal that ends or stops the run at that moment must give
// the terminal its mode back; a signal ignored from the start (as under
// nohup) stays ignored.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "support/console_text.hpp"
#include "support/held_console.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_session.hpp"
#include "support/test_fonts.hpp"
#include "support/turned_twin.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

const Bytes OLD_OUTPUT = {'o', 'l', 'd'};
const std::string QUESTION = "File \"out.font\" exists. Replace it (Y/N) ? ";

struct Workspace {
    TempDir dir;
    Workspace() {
        write_file(dir.file("in.font"), empty_font());
        write_file(dir.file("out.font"), OLD_OUTPUT);
    }
};

TEST(TerminalSignals, CtrlBackslashAtTheQuestionRestoresTheTerminal) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core); // the default action of SIGQUIT dumps core
    Workspace ws;
    ToolRun run;
    run.args = {"in.font", "out.font"};
    run.cwd = ws.dir.path().string();
    run.with_terminal = true;
    run.wait_for = QUESTION;
    run.keys = std::string(
        1, '\x1c'); // Ctrl-\ (one literal character trips a false -Wrestrict in g++ 12 -O3)
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.term_signal, SIGQUIT);
    const tcflag_t cooked = ICANON | ECHO | ISIG;
    EXPECT_EQ(result.terminal_after.c_lflag & cooked, cooked);
    EXPECT_EQ(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
    EXPECT_EQ(ws.dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

// A shell with job control, as at a user's terminal: Ctrl-Z at the question
// stops the tool, the shell shows the terminal's mode while it is stopped,
// and `fg` continues it. A key answers at once again afterwards, unechoed.
TEST(TerminalSignals, CtrlZAtTheQuestionRestoresTheTerminalUntilContinued) {
    Workspace ws;
    const std::string script =
        "set -m; \"$0\" in.font out.font; echo \"stopped with $?\"; "
        "echo mode: $(stty -a </dev/tty | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo "
        "-e -echo); "
        "fg >/dev/null; echo \"ended with $?\"";
    TerminalSession session("/bin/bash", {"-c", script, QUILMAR_EXE}, ws.dir.path().string());
    ASSERT_TRUE(session.wait_for(QUESTION)) << session.screen();
    session.type("\x1a");
    ASSERT_TRUE(session.wait_for("stopped with 148")) << session.screen();
    ASSERT_TRUE(session.wait_for("mode:")) << session.screen();
    EXPECT_TRUE(session.wait_for("mode: icanon echo\r\n")) << session.screen();
    ASSERT_TRUE(session.wait_for_mode([](const termios& mode) { return !(mode.c_lflag & ICANON); }))
        << "raw mode not taken again on continuing";
    session.type("y");
    EXPECT_TRUE(session.wait_for("Y\r\n\r\nInput  font name:")) << session.screen();
    EXPECT_TRUE(session.wait_for("ended with 0")) << session.screen();
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.screen().find("yY"), std::string::npos) << "the key was echoed";
    EXPECT_NE(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
}

// The tool waits on its full console in the middle of the run when the
// hang-up comes.
TEST(TerminalSignals, HangUpIgnoredFromTheStartStaysIgnored) {
    TempDir dir;
    const std::vector<toolkit::Bytes> streams(3000, toolkit::Bytes{1, 0, 0, 4, 0, 0});
    toolkit::Assembly assembly;
    assembly.header = FontHeader{FontType::FONT_LINEAR, 0, 2999, 8, 6};
    assembly.streams = streams;
    uint32_t checksum = 0;
    toolkit::record_checksum(GlyphFormat{FontType::FONT_LINEAR, 8, 6}, streams, checksum);
    const Bytes font = toolkit::assemble_font(assembly, checksum);
    write_file(dir.file("in.font"), font);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGHUP, &ignore, &previous);
    HeldConsole tool({"in.font", "out.font"}, dir.path().string());
    sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(tool.wait_until_full());
    tool.send(SIGHUP);
    const ToolResult result = tool.finish();
    EXPECT_EQ(result.exit_status, 0) << "signal " << result.term_signal;
    expect_turned_twin(FontView(font), FontView(read_file(dir.file("out.font"))));
}

} // namespace
} // namespace quilmar::test
