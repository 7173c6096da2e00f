/*
 * Works out the machine's time zone name by trying one source after another, with "UTC" as the
 * last resort. Small helpers turn a source into an optional name, and an empty result sends
 * hostTimeZoneID on to the next. hostTimeZoneFiles reads TZ through the same helper, so the files
 * it lists for watching match those the lookup may consult. Nothing is cached between calls.
 */
#include "platform/linux/HostTimeZone.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace orvex {
namespace {

// The zone a zone file stands for: its path after the last "zoneinfo/", links followed, without
// the "posix/" or "right/" variants' prefix.
std::optional<std::string> zoneOfFile(const std::filesystem::path& file) {
    std::error_code error;
    // canonical() needs an existing target, so a missing file or a dangling link ends here as "no
    // zone" instead of an exception.
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    if (error) {
        return std::nullopt;
    }
    const std::string text = target.string();
    constexpr std::string_view kMarker = "zoneinfo/";
    // A zone file that was copied into place rather than linked usually has no marker in its path,
    // and so gives no name.
    const size_t marker = text.rfind(kMarker);
    if (marker == std::string::npos) {
        return std::nullopt;
    }
    std::string_view zone = std::string_view(text).substr(marker + kMarker.size());
    // For example, /usr/share/zoneinfo/posix/Europe/Berlin leaves "posix/Europe/Berlin" after the
    // marker and "Europe/Berlin" after this loop.
    for (std::string_view variant : {"posix/", "right/"}) {
        if (zone.starts_with(variant)) {
            zone.remove_prefix(variant.size());
        }
    }
    return zone.empty() ? std::nullopt : std::optional<std::string>(zone);
}

std::optional<std::string> zoneOfNameFile(const std::filesystem::path& file) {
    std::ifstream input(file);
    std::string line;
    if (!std::getline(input, line)) {
        return std::nullopt;
    }
    const size_t first = line.find_first_not_of(" \t");
    // The carriage return is stripped at the end only, for files with CRLF lines: in "
    // Europe/Berlin\r" first is 1 and last is 13, which keeps 13 characters.
    const size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    return line.substr(first, last - first + 1);
}

// TZ without the leading ":" that marks an implementation-defined value; nothing when unset or
// empty, which the C library reads as "use the files".
std::optional<std::string> tzValue(const HostTimeZoneSources& sources) {
    if (!sources.tzVariable) {
        return std::nullopt;
    }
    std::string value = *sources.tzVariable;
    if (value.starts_with(':')) {
        value.erase(0, 1);
    }
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace

HostTimeZoneSources HostTimeZoneSources::fromEnvironment() {
    HostTimeZoneSources sources;
    if (const char* tz = std::getenv("TZ")) {
        sources.tzVariable = tz;
    }
    return sources;
}

std::string hostTimeZoneID(const HostTimeZoneSources& sources) {
    if (const auto tz = tzValue(sources)) {
        // A value that is not an absolute path is returned as it stands, without checking that
        // such a zone exists. A path that yields no zone falls through to the files below.
        if (!tz->starts_with('/')) {
            return *tz;
        }
        if (auto zone = zoneOfFile(*tz)) {
            return *zone;
        }
    }
    if (auto zone = zoneOfFile(sources.localtime)) {
        return *zone;
    }
    if (auto zone = zoneOfNameFile(sources.timezoneFile)) {
        return *zone;
    }
    return "UTC";
}

std::vector<std::filesystem::path> hostTimeZoneFiles(const HostTimeZoneSources& sources) {
    std::vector<std::filesystem::path> files;
    // A TZ path is listed in addition to the system files, because the lookup falls back to them
    // when the path yields no zone. A TZ given as a name adds no file.
    if (const auto tz = tzValue(sources); tz && tz->starts_with('/')) {
        files.emplace_back(*tz);
    }
    files.push_back(sources.localtime);
    files.push_back(sources.timezoneFile);
    return files;
}

}  // namespace orvex
