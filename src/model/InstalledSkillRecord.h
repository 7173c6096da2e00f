#pragma once

#include <string>
#include <vector>

#include "model/EntityID.h"

namespace orvex {

// What one installation of a skill added to the document, so that it can be removed again.
struct InstalledSkillRecord {
    std::string skillID{};
    std::vector<EntityID> shortcutIDs{};
    std::vector<EntityID> actionIDs{};
    std::vector<EntityID> launcherIDs{};
    std::vector<EntityID> contextIDs{};

    bool operator==(const InstalledSkillRecord&) const = default;
};

}  // namespace orvex
