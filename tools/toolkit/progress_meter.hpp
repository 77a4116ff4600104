// A progress bar for long glyph loops, one line on standard error redrawn
// in place: "decompile: 12345/65536 glyphs  18%". Counting a glyph costs
// one increment and one comparison; the clock is only read every so many
// glyphs, and the line is redrawn at most ten times a second. Functions
// that take a ProgressMeter* step it once a glyph; null draws nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quilmar::toolkit {

class ProgressMeter {
  public:
    // Draws nothing unless `shown`. `what` names the job, `total` the
    // glyphs it goes through, if known yet.
    ProgressMeter(bool shown, std::string what, int64_t total = 0);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void step() {
        if (++done_ >= next_look_) {
            look();
        }
    }
    // For a job that learns its size once it has begun.
    void set_total(int64_t total);
    // The line goes: cleared on a terminal, elsewhere left at its last
    // count and ended with a newline. Also done by the destructor.
    void finish();

  private:
    void look();
    void draw();

    bool wanted_;
    bool shown_ = false;
    bool on_terminal_;
    std::string what_;
    int64_t total_;
    int64_t done_ = 0;
    int64_t next_look_ = INT64_MAX;
    int64_t look_every_ = 1;
    size_t drawn_width_ = 0;
    std::chrono::steady_clock::time_point last_drawn_{}; // long ago: the first look draws
};

// Whether a command draws its progress: asked for with --progress, or by
// default when standard error is a terminal that standard output does not
// write to as well (a bar amid the results would garble both).
bool progress_wanted(bool asked);

} // namespace quilmar::toolkit
