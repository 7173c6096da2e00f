#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "model/Action.h"
#include "model/Context.h"
#include "model/Launcher.h"
#include "model/Shortcut.h"

namespace orvex {

// The catalogue's grouping of skills; the ordinals are those the catalogue lists.
enum class SkillCategory {
    browser = 0,
    development = 1,
    productivity = 2,
    media = 3,
    windowManagement = 4,
    system = 5,
    ai = 6,
    other = 7,
};

// The word that names a category in skill files ("windowManagement").
std::string_view categoryName(SkillCategory category);
// The category a word names; unknown words (a newer catalogue's) read as `other`.
SkillCategory categoryFromName(std::string_view name);

// A shareable package of shortcuts with the actions, launchers and contexts they use.
struct Skill {
    std::string id{};  // reverse-DNS style, such as "com.orvex.safari-tools"
    std::string name{};
    std::string description{};
    std::string version{};
    std::string author{};
    std::optional<std::string> authorURL{};
    SkillCategory category = SkillCategory::other;
    std::vector<std::string> tags{};
    std::optional<std::string> iconName{};
    std::optional<std::string> minOrvexVersion{};
    std::vector<Shortcut> shortcuts{};
    std::vector<Action> actions{};
    std::vector<Launcher> launchers{};
    std::vector<Context> contexts{};
    std::optional<WallTime> installDate{};
    std::optional<std::string> sourceURL{};
    std::optional<std::string> readme{};

    bool operator==(const Skill&) const = default;
};

}  // namespace orvex
