// An output that is a directory (a UFO font source), made whole in a
// temporary directory beside its name and moved onto the name only once
// complete. Until then nothing exists under the name that was not there
// before; an output that is not committed is removed with everything in it.
#pragma once

#include <string>

namespace quilmar::font {

class DirectoryOutput {
  public:
    // Makes the temporary directory beside `target`. Throws
    // std::runtime_error, naming the target, when it cannot be made.
    explicit DirectoryOutput(std::string target);
    ~DirectoryOutput();
    DirectoryOutput(const DirectoryOutput&) = delete;
    DirectoryOutput& operator=(const DirectoryOutput&) = delete;

    // Where the output is made until it is committed.
    const std::string& path() const { return temp_path_; }

    // Moves the complete output onto its name and syncs the directory that
    // holds it. Whatever exists under the name is replaced only when
    // `replace` is set, and then in one step: the old entry is exchanged
    // for the new and removed afterwards. Throws std::runtime_error, with the
    // temporary directory still in place for the destructor to remove.
    void commit(bool replace);

  private:
    void move_into_place(bool replace);
    void move_onto_no_entry();
    void exchange_with_target();

    std::string target_;
    std::string temp_path_;
    bool committed_ = false;
};

} // namespace quilmar::font
