#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/Paths.h"

namespace orvex {

class UserDefaults;

// The last base manual the coach found, kept in "Fernwick/Lanterna" under the data home so that
// the coach has a manual when no newer one can be had. A cache is trusted only when it was
// written for the current manual version and the coach library finds it complete.
//
// Threads: no state of its own beyond the files; use it from one thread at a time.
class CoachManualCache {
  public:
    static constexpr const char* kVersionKey = "coach-manual-version";
    static constexpr const char* kCurrentVersion = "2026-06-setup-guides";
    static constexpr const char* kCacheFileName = "orvex-manual-cache.txt";
    static constexpr const char* kTimestampFileName = "orvex-manual-cache-timestamp.txt";
    // Shorter texts are fragments, not manuals.
    static constexpr size_t kShortestManual = 201;

    // `isCompleteManual` is the coach library's judgement of a cached text.
    CoachManualCache(const Paths& paths, UserDefaults& defaults,
                     std::function<bool(const std::string&)> isCompleteManual,
                     Clock& clock = SystemClock::instance());

    const std::filesystem::path& folder() const { return folder_; }

    // Keeps `text` with the moment it was written and marks it as of the current version.
    // Failures are silent: the coach then simply has no cache.
    void write(const std::string& text);
    // The cached text, when there is one of at least kShortestManual characters.
    std::optional<std::string> read();
    // Whether a cached text may be used.
    bool accepts(const std::string& text) const;
    // Deletes the cache files.
    void clear();
    // The cached text when it may be used; otherwise the cache is cleared and there is none.
    std::optional<std::string> usableManual();

  private:
    void createFolder() const;

    std::filesystem::path folder_;
    UserDefaults& defaults_;
    std::function<bool(const std::string&)> isCompleteManual_;
    Clock& clock_;
};

}  // namespace orvex
