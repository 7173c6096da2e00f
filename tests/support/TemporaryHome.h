#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Paths.h"

namespace orvex::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends. Tests root every file they write here, never in the real home.
class TemporaryHome {
  public:
    TemporaryHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        root_ = pattern;
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return root_ / relative;
    }

    // Paths whose every root lies inside this home.
    Paths paths() const {
        PathRoots roots;
        roots.dataHome = root_ / "data";
        roots.stateHome = root_ / "state";
        roots.configHome = root_ / "config";
        return Paths(roots);
    }

  private:
    std::filesystem::path root_;
};

}  // namespace orvex::testing
