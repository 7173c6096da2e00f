#include "skills/SkillPackage.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/UntrustedFile.h"
#include "model/DocumentCodec.h"
#include "skills/SkillError.h"

namespace orvex {

bool isValidSkillID(std::string_view id) {
    constexpr std::size_t kLongest = 200;
    if (id.empty() || id.size() > kLongest || id.front() == '.') {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

Skill decodeSkillPackage(std::string_view data) {
    if (data.size() > kMaxSkillPackageBytes) {
        throw SkillError::invalidSkillData();
    }
    Skill skill = decodeJsonText<Skill>(data);
    if (!isValidSkillID(skill.id)) {
        throw SkillError::invalidSkillData();
    }
    // A reference the package does not carry would keep its id and so reach the user's own
    // action, trigger or context of that id: the user's launcher would run the skill, or the
    // skill the user's command.
    if (const std::vector<std::string> outside = outsideReferences(skill); !outside.empty()) {
        throw SkillError::referencesOutside(outside);
    }
    return skill;
}

std::string readSkillPackage(const std::filesystem::path& fileOrFolder) {
    // The path the user named is theirs to choose, a link of their own to the package or its
    // folder included, so it is resolved whole. The package inside a folder came with the folder:
    // a link there would read whatever the folder's author pointed it at.
    std::error_code error;
    const std::filesystem::path named = std::filesystem::canonical(fileOrFolder, error);
    if (error) {
        throw FileError(fileOrFolder, "open", error.value());
    }
    if (!std::filesystem::is_directory(named, error)) {
        return readUntrustedFile(named, kMaxSkillPackageBytes);
    }
    const std::filesystem::path package = named / kSkillPackageFileName;
    if (std::filesystem::is_symlink(package, error)) {
        throw std::runtime_error(
            package.string() + " is a symbolic link; a skill folder must hold its package itself");
    }
    return readUntrustedFile(package, kMaxSkillPackageBytes);
}

namespace {

template <class Entity>
std::set<EntityID> idsOf(const std::vector<Entity>& entities) {
    std::set<EntityID> ids;
    for (const Entity& entity : entities) {
        ids.insert(entity.id);
    }
    return ids;
}

// Appends "KIND ID" to `uses` for each reference whose id is not among `carried`.
template <class Reference>
void addOutside(const std::vector<Reference>& references, const std::set<EntityID>& carried,
                const char* kind, std::string& uses) {
    for (const Reference& reference : references) {
        if (!carried.contains(reference.id)) {
            uses +=
                (uses.empty() ? "" : ", ") + std::string(kind) + " " + std::to_string(reference.id);
        }
    }
}

}  // namespace

void dropOutsideReferences(Skill& skill) {
    const std::set<EntityID> actions = idsOf(skill.actions);
    const std::set<EntityID> launchers = idsOf(skill.launchers);
    const std::set<EntityID> contexts = idsOf(skill.contexts);
    for (Shortcut& shortcut : skill.shortcuts) {
        std::erase_if(shortcut.actions, [&](const auto& use) { return !actions.contains(use.id); });
        std::erase_if(shortcut.launchers,
                      [&](const auto& use) { return !launchers.contains(use.id); });
        std::erase_if(shortcut.contexts,
                      [&](const auto& use) { return !contexts.contains(use.id); });
    }
}

std::vector<std::string> outsideReferences(const Skill& skill) {
    const std::set<EntityID> actions = idsOf(skill.actions);
    const std::set<EntityID> launchers = idsOf(skill.launchers);
    const std::set<EntityID> contexts = idsOf(skill.contexts);
    std::vector<std::string> found;
    for (const Shortcut& shortcut : skill.shortcuts) {
        std::string uses;
        addOutside(shortcut.actions, actions, "action", uses);
        addOutside(shortcut.launchers, launchers, "trigger", uses);
        addOutside(shortcut.contexts, contexts, "context", uses);
        if (!uses.empty()) {
            found.push_back("shortcut \"" + shortcut.name + "\": " + uses);
        }
    }
    return found;
}

}  // namespace orvex
