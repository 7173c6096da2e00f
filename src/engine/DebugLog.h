#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/Paths.h"

namespace orvex {

// The plain-text debug file: one line per event, "[2026-01-01T00:00:00Z] message", with every
// secret the redaction recognises masked, control characters escaped and the message capped at
// 16 KiB before the line leaves the process. The file (0600) is moved aside to a single previous
// generation once it passes about 2 MB, under a lock that other processes writing the same
// folder honour too.
//
// `write` may be called from any thread, through any number of DebugLog objects; the static
// helpers are pure and thread-safe. Writing never reports a failure: a log that cannot be written
// must not disturb the run that is being logged.
class DebugLog {
  public:
    // The engine's debug file.
    static constexpr std::string_view kEngineFileName = "orvex_debug.log";
    // A file larger than this is moved aside before the next line is written.
    static constexpr std::uintmax_t kRotationSize = 2000000;

    // Writes into `folder`. An empty or relative folder means the user's log folder could not be
    // found; the lines then go to "Logs/OrvexPro" under the temporary directory.
    explicit DebugLog(std::filesystem::path folder, const Clock& clock = SystemClock::instance());
    // Writes into the product's log folder.
    explicit DebugLog(const Paths& paths, const Clock& clock = SystemClock::instance());

    // Appends one time-stamped line holding the redacted `message` to `fileName` in the folder.
    void write(std::string_view message, std::string_view fileName = kEngineFileName) const;

    // Called with each line exactly as it goes into the file (redacted, stamped, without the
    // line break), on the writing thread and in file order; copies of this log share it. For
    // hosts that show the debug lines as they are written. The observer must not write to a
    // debug log itself.
    using LineObserver = std::function<void(std::string_view line)>;
    void setLineObserver(LineObserver observer) { observer_ = std::move(observer); }
    // A log that only feeds its observer writes no file (a simulation shows its lines and keeps
    // nothing on disk). Copies made afterwards share the choice.
    void setWritesFile(bool writesFile) { writesFile_ = writesFile; }

    const std::filesystem::path& folder() const { return folder_; }

    // The redaction every log of the system shares (LogText), under the names the engine's
    // callers know: masks the values of key-value pairs whose key names a secret, credentials
    // after an authorization scheme and the passwords of links.
    static std::string redactSecrets(std::string_view text);
    // True when a key names something secret (an API key, token, password...).
    static bool isSensitiveKey(std::string_view key);
    // A short stand-in for a secret value (LogText::mask).
    static std::string mask(std::string_view value);

  private:
    std::filesystem::path folder_;
    const Clock* clock_;
    LineObserver observer_{};
    bool writesFile_ = true;
};

}  // namespace orvex
