#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/Skill.h"

namespace orvex {

// A skill package (".oxskill") is the JSON text of one Skill. Packages come from other people
// and from the network, so everything here treats them as hostile.

// The largest package accepted, from a file or a download. Real packages are a few kilobytes;
// the bound keeps a hostile one from filling memory.
inline constexpr std::size_t kMaxSkillPackageBytes = 8 << 20;

// The file a skill folder keeps its package in, as an installed skill's folder does.
inline constexpr const char* kSkillPackageFileName = "skill.json";

// True when `id` can name the skill's own folder: 1 to 200 characters of letters, digits, '.',
// '-' and '_', not starting with '.'. Anything else ("../x", "/etc", "a/b", "..") could reach
// outside the skill directory.
bool isValidSkillID(std::string_view id);

// What the package's shortcuts refer to that the package does not carry, one text per shortcut
// (`shortcut "Mail": action 1, trigger 3`); empty when the package is whole.
std::vector<std::string> outsideReferences(const Skill& skill);
// Takes those references out of the skill's shortcuts.
void dropOutsideReferences(Skill& skill);

// Decodes a package. Text that is not a skill throws the decoder's DocumentDecodingError, which
// says where the fault is; a package over the size bound or whose id cannot name a folder
// throws SkillError::invalidSkillData, and one whose shortcuts refer to entities it does not
// carry SkillError::referencesOutside.
Skill decodeSkillPackage(std::string_view data);

// Reads a package from a ".oxskill" file or from a skill folder (its "skill.json"), following
// links in the path given. The package must be a regular file of at most kMaxSkillPackageBytes,
// and a folder's "skill.json" must not itself be a link; otherwise, or when it cannot be read,
// FileError (std::runtime_error for such a link) says why.
std::string readSkillPackage(const std::filesystem::path& fileOrFolder);

}  // namespace orvex
