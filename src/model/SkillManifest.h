#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Skill.h"

namespace orvex {

// One entry of the skill catalogue: what a skill is and where to download it.
struct SkillManifest {
    std::string id{};
    std::string name{};
    std::string description{};
    std::string version{};
    std::string author{};
    SkillCategory category = SkillCategory::other;
    std::vector<std::string> tags{};
    std::string downloadURL{};
    std::string iconName{};
    int64_t stars = 0;
    int64_t downloads = 0;
    // The package's SHA-256 as hexadecimal text, when the catalogue publishes it: a download
    // that does not match is refused before anything installs.
    std::optional<std::string> sha256{};

    bool operator==(const SkillManifest&) const = default;
};

}  // namespace orvex
