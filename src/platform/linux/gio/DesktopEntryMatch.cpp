#include "platform/linux/gio/DesktopEntryMatch.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace orvex::gio {
namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasClass(const ProcessIdentity& process, const std::string& wanted, bool anyCase) {
    if (wanted.empty()) {
        return false;
    }
    return std::any_of(process.wmClasses.begin(), process.wmClasses.end(),
                       [&](const std::string& each) {
                           return anyCase ? lowercased(each) == lowercased(wanted) : each == wanted;
                       });
}

bool sameProgram(const DesktopEntry& entry, const ProcessIdentity& process) {
    if (!entry.executablePath.empty() && entry.executablePath == process.executablePath) {
        return true;
    }
    const std::string program = baseName(entry.executable);
    if (program.empty()) {
        return false;
    }
    // Scripts run under an interpreter, whose file /proc names; their argv[0] still names them.
    return program == baseName(process.commandPath) || program == baseName(process.executablePath);
}

}  // namespace

std::string desktopIdWithoutSuffix(const std::string& id) {
    static const std::string suffix = ".desktop";
    if (id.size() > suffix.size() &&
        id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return id.substr(0, id.size() - suffix.size());
    }
    return id;
}

std::optional<size_t> matchDesktopEntry(const std::vector<DesktopEntry>& entries,
                                        const ProcessIdentity& process) {
    const std::vector<std::function<bool(const DesktopEntry&)>> rules = {
        [&](const DesktopEntry& entry) { return hasClass(process, entry.startupWMClass, false); },
        [&](const DesktopEntry& entry) { return hasClass(process, entry.id, true); },
        [&](const DesktopEntry& entry) { return sameProgram(entry, process); },
    };
    for (const auto& rule : rules) {
        std::optional<size_t> hidden;
        for (size_t index = 0; index < entries.size(); ++index) {
            if (!rule(entries[index])) {
                continue;
            }
            if (!entries[index].noDisplay) {
                return index;
            }
            hidden = hidden.value_or(index);
        }
        if (hidden) {
            return hidden;
        }
    }
    return std::nullopt;
}

}  // namespace orvex::gio
