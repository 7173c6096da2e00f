#include "coach/answers/CoachApplicationNames.h"

#include <filesystem>
#include <functional>

#include "coach/CoachText.h"
#include "engine/NameMatching.h"
#include "platform/linux/gio/DesktopEntries.h"

namespace orvex::CoachApplicationNames {

std::string cleaned(std::string_view name) {
    // White space is trimmed again after each step, so that "Safari ?" and "Mail .app" still
    // name the application exactly.
    const std::string trimmed = CoachText::trimmed(name, " \t\n\r\v\f.,!?");
    return CoachText::trimmed(CoachText::removingAllIgnoringCase(trimmed, ".app"));
}

std::string displayName(const std::string& path, const std::string& cleanedName) {
    if (path.ends_with(".desktop")) {
        if (const std::optional<gio::DesktopEntry> entry = gio::DesktopEntries::find(path)) {
            if (std::string name = CoachText::trimmed(entry->name); !name.empty()) {
                return name;
            }
        }
    }
    if (std::string stem = CoachText::trimmed(std::filesystem::path(path).stem().string());
        !stem.empty()) {
        return stem;
    }
    return CoachText::capitalizedWords(cleanedName);
}

std::optional<std::string> resolve(const std::vector<gio::DesktopEntry>& entries,
                                   const std::string& name) {
    if (CoachText::trimmed(name).empty()) {
        return std::nullopt;
    }
    const auto programName = [](const gio::DesktopEntry& entry) {
        return std::filesystem::path(entry.executable).filename().string();
    };
    const std::function<bool(const gio::DesktopEntry&)> rules[] = {
        [&](const gio::DesktopEntry& entry) { return namesEqual(entry.name, name); },
        [&](const gio::DesktopEntry& entry) {
            return namesEqual(gio::desktopIdWithoutSuffix(entry.id), name);
        },
        [&](const gio::DesktopEntry& entry) {
            return !entry.executable.empty() && namesEqual(programName(entry), name);
        },
    };
    for (const auto& matches : rules) {
        const gio::DesktopEntry* hidden = nullptr;
        for (const gio::DesktopEntry& entry : entries) {
            if (entry.filename.empty() || !matches(entry)) {
                continue;
            }
            if (!entry.noDisplay) {
                return entry.filename;
            }
            if (!hidden) {
                hidden = &entry;
            }
        }
        if (hidden) {
            return hidden->filename;
        }
    }
    return std::nullopt;
}

std::optional<std::string> resolveInstalled(const std::string& name) {
    return resolve(gio::DesktopEntries::all(), name);
}

}  // namespace orvex::CoachApplicationNames
