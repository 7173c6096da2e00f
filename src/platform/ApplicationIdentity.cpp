#include "platform/ApplicationIdentity.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace orvex {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view withoutDesktopSuffix(std::string_view text) {
    if (text.size() > kDesktopSuffix.size() && text.ends_with(kDesktopSuffix)) {
        text.remove_suffix(kDesktopSuffix.size());
    }
    return text;
}

std::string_view baseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file a path leads to, so that a link and its target, or "/bin" and "/usr/bin" on a merged
// system, count as one program. A path that leads nowhere stays as it is written, tidied.
std::filesystem::path resolved(std::string_view path) {
    std::error_code error;
    std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal() : file;
}

bool sameFile(std::string_view a, std::string_view b) {
    return a == b || resolved(a) == resolved(b);
}

bool namesEntry(std::string_view file, const ApplicationIdentity& application) {
    if (application.location && sameFile(file, *application.location)) {
        return true;
    }
    return application.desktopId &&
           sameIgnoringCase(withoutDesktopSuffix(baseName(file)), *application.desktopId);
}

bool namesProgram(std::string_view file, const ApplicationIdentity& application) {
    if (application.location && sameFile(file, *application.location)) {
        return true;
    }
    return std::any_of(application.programs.begin(), application.programs.end(),
                       [&](const std::string& program) { return sameFile(file, program); });
}

bool namesByWord(std::string_view word, const ApplicationIdentity& application) {
    if (application.desktopId &&
        sameIgnoringCase(withoutDesktopSuffix(word), *application.desktopId)) {
        return true;
    }
    const auto programNamed = [word](const std::string& program) {
        return sameIgnoringCase(word, baseName(program));
    };
    const auto classNamed = [word](const std::string& windowClass) {
        return sameIgnoringCase(word, windowClass);
    };
    return std::any_of(application.programs.begin(), application.programs.end(), programNamed) ||
           std::any_of(application.windowClasses.begin(), application.windowClasses.end(),
                       classNamed);
}

}  // namespace

bool namesApplication(std::string_view name, const ApplicationIdentity& application) {
    if (name.empty()) {
        return false;
    }
    if (name.find('/') == std::string_view::npos) {
        return namesByWord(name, application);
    }
    return name.ends_with(kDesktopSuffix) ? namesEntry(name, application)
                                          : namesProgram(name, application);
}

}  // namespace orvex
