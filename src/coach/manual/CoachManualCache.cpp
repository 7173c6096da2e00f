#include "coach/manual/CoachManualCache.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/Utf8.h"
#include "platform/UserDefaults.h"

namespace orvex {

CoachManualCache::CoachManualCache(const Paths& paths, UserDefaults& defaults,
                                   std::function<bool(const std::string&)> isCompleteManual,
                                   Clock& clock)
    : folder_(paths.coachCacheFolder()),
      defaults_(defaults),
      isCompleteManual_(std::move(isCompleteManual)),
      clock_(clock) {}

void CoachManualCache::createFolder() const {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
}

void CoachManualCache::write(const std::string& text) {
    createFolder();
    const double seconds =
        std::chrono::duration<double>(clock_.wallNow().time_since_epoch()).count();
    try {
        writeFileAtomically(folder_ / kCacheFileName, text);
        writeFileAtomically(folder_ / kTimestampFileName, fmt::format("{:.6f}", seconds));
        defaults_.setValue(kVersionKey, kCurrentVersion);
    } catch (const FileError&) {
    } catch (const UserDefaultsError&) {
    }
}

std::optional<std::string> CoachManualCache::read() {
    createFolder();
    std::string text;
    try {
        text = readFile(folder_ / kCacheFileName);
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (!isValidUtf8(text) || codePointCount(text) < kShortestManual) {
        return std::nullopt;
    }
    return text;
}

bool CoachManualCache::accepts(const std::string& text) const {
    return defaults_.stringValue(kVersionKey) == kCurrentVersion && isCompleteManual_ &&
           isCompleteManual_(text);
}

void CoachManualCache::clear() {
    createFolder();
    std::error_code ignored;
    std::filesystem::remove(folder_ / kCacheFileName, ignored);
    std::filesystem::remove(folder_ / kTimestampFileName, ignored);
}

std::optional<std::string> CoachManualCache::usableManual() {
    auto text = read();
    if (text && accepts(*text)) {
        return text;
    }
    clear();
    return std::nullopt;
}

}  // namespace orvex
