/*
 * Turns each kind of skill failure into an exception whose text is already complete for display,
 * while the kind and the bare subject stay readable apart from it. Code elsewhere goes through the
 * named factories, since the constructor is private.
 */
#include "skills/SkillError.h"

#include <utility>

namespace orvex {

SkillError::SkillError(Kind kind, std::string item, const std::string& message)
    : std::runtime_error(message), kind_(kind), item_(std::move(item)) {}

SkillError SkillError::skillNotFound(const std::string& id) {
    return SkillError(Kind::skillNotFound, id, "Skill '" + id + "' is not installed.");
}

SkillError SkillError::downloadFailed(const std::string& url) {
    return SkillError(Kind::downloadFailed, url, "Failed to download skill from " + url + ".");
}

SkillError SkillError::directoryError(const std::string& message) {
    // The item keeps the bare message, so only what() carries the prefix.
    return SkillError(Kind::directoryError, message, "Skills directory error: " + message);
}

SkillError SkillError::invalidSkillData() {
    return SkillError(Kind::invalidSkillData, "",
                      "The .oxskill file does not contain a valid skill.");
}

SkillError SkillError::alreadyInstalled(const std::string& id) {
    return SkillError(Kind::alreadyInstalled, id,
                      "Skill '" + id +
                          "' is already installed; uninstall it first to install it "
                          "again.");
}

SkillError SkillError::referencesOutside(const std::vector<std::string>& uses) {
    std::string listed;
    for (const std::string& use : uses) {
        // Semicolons part the shortcuts because outsideReferences already puts commas between one
        // shortcut's references: `shortcut "A": action 1, trigger 2; shortcut "B": context 3`.
        listed += (listed.empty() ? "" : "; ") + use;
    }
    return SkillError(Kind::referencesOutside, listed,
                      "The skill uses what its package does not contain (" + listed +
                          "); a skill may use only its own actions, triggers and contexts.");
}

}  // namespace orvex
