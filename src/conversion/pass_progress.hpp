// How the two passes report where they are. The conversion shows it on the
// console; a caller that runs the passes without a console dialogue gives
// them a PassProgress of its own, which may show nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/console.hpp"

namespace quilmar {

class PassProgress {
  public:
    virtual ~PassProgress() = default;
    // A pass begins; its title as the console shows it.
    virtual void begin_pass(const char* title) = 0;
    // The pass reaches the glyphs of count character codes one after the
    // other from first_char_code on, and stands at the last.
    virtual void at_glyphs(int32_t first_char_code, int32_t count) = 0;
    // The pass has shown its last glyph: what it showed is out before
    // anything else is printed.
    virtual void end_pass() = 0;
};

// Gathers the progress of a few hundred glyphs and prints it at once, so
// that a glyph costs a few stores instead of a call into the console's
// stream. The passes show codes one after the other, so a glyph's text is
// mostly its predecessor's with the last digit stepped. What is gathered is printed before the next
// pass's title, at the end of a pass, and when the progress ends (a fatal report unwinding past it
// included), so it always comes before whatever is printed after it.
class ConsoleProgress : public PassProgress {
  public:
    ConsoleProgress() = default;
    ConsoleProgress(const ConsoleProgress&) = delete;
    ConsoleProgress& operator=(const ConsoleProgress&) = delete;
    ~ConsoleProgress() override;

    void begin_pass(const char* title) override;
    void at_glyphs(int32_t first_char_code, int32_t count) override;
    void end_pass() override;

  private:
    void at_glyph(int32_t char_code);
    void print_gathered();
    // The last text, for char_code, which follows its code: true when
    // stepping its last digit made it, false when it must be made anew.
    bool step_last_text(int32_t char_code);
    int32_t steps_after(int32_t char_code) const;
    int32_t show_tens(int32_t left);
    int32_t tens_after(int32_t char_code) const;

    std::array<char, 4096> gathered_;
    size_t gathered_len_ = 0;
    std::array<char, PROGRESS_TEXT_MAX> last_text_;
    size_t last_len_ = 0; // none yet
    int32_t last_code_ = 0;
};

// For runs that keep the console to themselves.
class SilentProgress : public PassProgress {
  public:
    void begin_pass(const char*) override {}
    void at_glyphs(int32_t, int32_t) override {}
    void end_pass() override {}
};

} // namespace quilmar
