// How the two passes report where they are. The conversion shows it on the
// console; a caller that runs the passes without a console dialogue gives
// them a PassProgress of its own, which may show nothing.
#pragma once

#include <cstdint>

namespace quilmar {

class PassProgress {
  public:
    virtual ~PassProgress() = default;
    // A pass begins; its title as the console shows it.
    virtual void begin_pass(const char* title) = 0;
    // The pass reaches the glyph of this character code.
    virtual void at_glyph(int32_t char_code) = 0;
};

class ConsoleProgress : public PassProgress {
  public:
    void begin_pass(const char* title) override;
    void at_glyph(int32_t char_code) override;
};

// For runs that keep the console to themselves.
class SilentProgress : public PassProgress {
  public:
    void begin_pass(const char*) override {}
    void at_glyph(int32_t) override {}
};

} // namespace quilmar
