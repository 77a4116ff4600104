// One whole conversion: start-up, scanning pass, writing pass, completion.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quilmar {

class GlyphBatches;
struct RunState;

// What a conversion still holds once its font is in place: on a run of
// many threads whose output is held in memory, those threads, their
// batches and the streams kept between the passes. Destroying it ends the
// threads one after the other and gives back every block and stack on its
// own, each stack with a flush of the address caches of every processor
// the run used; a process that ends instead has the kernel do all of it at
// once. Any other run gives everything back while its output is synced to
// the disk, and holds nothing here.
class FinishedConversion {
  public:
    FinishedConversion();
    FinishedConversion(std::unique_ptr<RunState> state, std::unique_ptr<GlyphBatches> batches);
    FinishedConversion(FinishedConversion&&) noexcept;
    FinishedConversion& operator=(FinishedConversion&&) noexcept;
    ~FinishedConversion();

    bool holds_threads() const { return batches_ != nullptr; }

  private:
    std::unique_ptr<RunState> state_;
    std::unique_ptr<GlyphBatches> batches_; // ended before the state they were made for
};

// `args` are the command-line arguments behind the program name. Ends
// normally after the success line (and the checksum warning, if any);
// every failure ends it with a FatalError, with everything the run held
// given back and its temporary output removed.
FinishedConversion run_conversion(const std::vector<std::string>& args);

} // namespace quilmar
