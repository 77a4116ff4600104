/*
 * Keeps a one-line count on standard error at little cost to the loop it measures. step() compares
 * the count with next_look_; when that is reached, look() reads the clock, and draw() writes the
 * line if enough time has passed. finish() clears or completes what was drawn.
 */
#include "toolkit/progress_meter.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace quilmar::toolkit {
namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
// The clock is read about this many times over a whole job.
constexpr int64_t LOOKS_PER_JOB = 1000;

bool same_terminal(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
           sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

} // namespace

ProgressMeter::ProgressMeter(bool shown, std::string what, int64_t total)
    : wanted_(shown), on_terminal_(isatty(STDERR_FILENO) == 1), what_(std::move(what)) {
    set_total(total);
}

void ProgressMeter::set_total(int64_t total) {
    total_ = total;
    shown_ = wanted_ && total > 0;
    // For 65536 glyphs the clock is read every 65 steps; below 1000 glyphs the quotient is 0, so
    // it is raised to 1.
    look_every_ = std::max<int64_t>(1, total / LOOKS_PER_JOB);
    // INT64_MAX keeps step() from reaching look() when nothing is to be shown.
    next_look_ = shown_ ? done_ + look_every_ : INT64_MAX;
}

ProgressMeter::~ProgressMeter() {
    finish();
}

void ProgressMeter::look() {
    next_look_ = done_ + look_every_;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_drawn_ >= REDRAW_INTERVAL) {
        last_drawn_ = now;
        draw();
    }
}

void ProgressMeter::draw() {
    const int64_t done = std::min(done_, total_);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "\r%s: %lld/%lld glyphs %3d%%", what_.c_str(),
                                static_cast<long long>(done), static_cast<long long>(total_),
                                static_cast<int>(done * 100 / total_));
    if (n > 0) {
        // snprintf answers the full length even when it had to cut the text, so the width is held
        // to the 159 characters that the buffer can carry.
        const auto width = std::min(static_cast<size_t>(n), sizeof line - 1);
        std::fwrite(line, 1, width, stderr);
        std::fflush(stderr);
        // The leading carriage return takes no column, so it is not counted.
        drawn_width_ = width - 1;
    }
}

void ProgressMeter::finish() {
    if (drawn_width_ == 0) {
        return;
    }
    if (on_terminal_) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
    } else {
        // The line on show may lag behind done_, so it is written once more with the final count.
        draw();
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    drawn_width_ = 0;
}

bool progress_wanted(bool asked) {
    return asked || (isatty(STDERR_FILENO) == 1 &&
                     !(isatty(STDOUT_FILENO) == 1 && same_terminal(STDOUT_FILENO, STDERR_FILENO)));
}

} // namespace quilmar::toolkit
