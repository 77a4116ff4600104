// A directory of its own for the whole fuzzing process, for the targets
// whose code under test works on named files; removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_check.hpp"

namespace fuzz {

class WorkDir {
  public:
    WorkDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quilmar-fuzz-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& work_dir() {
    static const WorkDir dir;
    return dir.path();
}

} // namespace fuzz
