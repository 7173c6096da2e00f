/*
 * Converts skill categories to their words and back through one table, so both directions agree.
 */
#include "model/Skill.h"

#include <array>
#include <utility>

namespace orvex {
namespace {

// Both lookups depend on this table: a category without a row would be written as "other" and read
// back as that.
constexpr std::array<std::pair<SkillCategory, std::string_view>, 8> kCategoryNames = {{
    {SkillCategory::browser, "browser"},
    {SkillCategory::development, "development"},
    {SkillCategory::productivity, "productivity"},
    {SkillCategory::media, "media"},
    {SkillCategory::windowManagement, "windowManagement"},
    {SkillCategory::system, "system"},
    {SkillCategory::ai, "ai"},
    {SkillCategory::other, "other"},
}};

}  // namespace

std::string_view categoryName(SkillCategory category) {
    for (const auto& [value, name] : kCategoryNames) {
        if (value == category) {
            return name;
        }
    }
    return "other";
}

SkillCategory categoryFromName(std::string_view name) {
    // The match is exact, so "Browser" falls through to `other`.
    for (const auto& [value, word] : kCategoryNames) {
        if (word == name) {
            return value;
        }
    }
    return SkillCategory::other;
}

}  // namespace orvex
