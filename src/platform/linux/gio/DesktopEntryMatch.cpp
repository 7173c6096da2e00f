/*
 * Decides which installed desktop entry a running process belongs to, working only on values
 * already gathered into DesktopEntry and ProcessIdentity. matchDesktopEntry runs its rules from
 * strongest to weakest over the whole list and stops at the first rule that matches anything. A
 * rank built from launchesProgramItself and noDisplay then settles ties within that rule. Nothing
 * here keeps state between calls, so the result depends on the arguments alone, including the
 * order of the entries.
 */
#include "platform/linux/gio/DesktopEntryMatch.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace orvex::gio {
namespace {

std::string lowercased(std::string text) {
    // std::tolower is undefined for most negative values, so each byte passes through unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasClass(const ProcessIdentity& process, const std::string& wanted, bool anyCase) {
    // An entry that declares no class must not match a window whose class is empty too.
    if (wanted.empty()) {
        return false;
    }
    return std::any_of(process.wmClasses.begin(), process.wmClasses.end(),
                       [&](const std::string& each) {
                           return anyCase ? lowercased(each) == lowercased(wanted) : each == wanted;
                       });
}

// The last part of a reverse-domain desktop id: "mousepad" of "org.xfce.mousepad".
std::string lastPart(const std::string& id) {
    const size_t dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

// Field codes stand for what the entry is opened with (%f, %U...) or for the entry itself (%i,
// %c, %k); none of them makes the program do something else.
bool isFieldCode(const std::string& word) {
    static const std::string codes = "fFuUdDnNickvm";
    // The word must be the code and nothing else: "%U" passes, while "--file=%f" and "%%" count as
    // real arguments.
    return word.size() == 2 && word[0] == '%' && codes.find(word[1]) != std::string::npos;
}

bool sameProgram(const DesktopEntry& entry, const ProcessIdentity& process) {
    // Two unknown paths would compare equal, hence the check for empty.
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
    // Strictly longer, so a bare ".desktop" comes back unchanged rather than as an empty id.
    if (id.size() > suffix.size() &&
        id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return id.substr(0, id.size() - suffix.size());
    }
    return id;
}

ApplicationIdentity identityOf(const DesktopEntry& entry) {
    ApplicationIdentity identity{.desktopId = entry.id, .location = entry.filename};
    // The path found on PATH is preferred to the word written in Exec; with neither, the list of
    // programs stays empty.
    if (!entry.executablePath.empty() || !entry.executable.empty()) {
        identity.programs.push_back(!entry.executablePath.empty() ? entry.executablePath
                                                                  : entry.executable);
    }
    if (!entry.startupWMClass.empty()) {
        identity.windowClasses.push_back(entry.startupWMClass);
    }
    return identity;
}

bool DesktopEntry::launchesProgramItself() const {
    // Also true when Exec has no arguments at all.
    return std::all_of(arguments.begin(), arguments.end(), isFieldCode);
}

std::optional<size_t> matchDesktopEntry(const std::vector<DesktopEntry>& entries,
                                        const ProcessIdentity& process) {
    const std::vector<std::function<bool(const DesktopEntry&)>> rules = {
        [&](const DesktopEntry& entry) { return hasClass(process, entry.startupWMClass, false); },
        [&](const DesktopEntry& entry) {
            return hasClass(process, entry.id, true) || hasClass(process, lastPart(entry.id), true);
        },
        [&](const DesktopEntry& entry) { return sameProgram(entry, process); },
    };
    // Lower is better: a side door of the program weighs more than being hidden from menus.
    const auto rank = [](const DesktopEntry& entry) {
        // Gives 0 for a visible direct launch, 1 for a hidden one, 2 for a visible side door and 3
        // for a hidden one.
        return (entry.launchesProgramItself() ? 0 : 2) + (entry.noDisplay ? 1 : 0);
    };
    for (const auto& rule : rules) {
        std::optional<size_t> best;
        for (size_t index = 0; index < entries.size(); ++index) {
            // Strictly lower, so the earlier entry keeps a tie: ranks 2, 0, 0 choose index 1.
            if (rule(entries[index]) && (!best || rank(entries[index]) < rank(entries[*best]))) {
                best = index;
            }
        }
        // Rank never outweighs a rule: an entry of rank 3 matched by window class beats one of
        // rank 0 that only shares the program.
        if (best) {
            return best;
        }
    }
    return std::nullopt;
}

}  // namespace orvex::gio
