#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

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

// Decodes a package. Text that is not a skill throws the decoder's DocumentDecodingError, which
// says where the fault is; a package over the size bound or whose id cannot name a folder
// throws SkillError::invalidSkillData.
Skill decodeSkillPackage(std::string_view data);

// Reads a package from a ".oxskill" file or from a skill folder (its "skill.json"). The file
// must be a regular file, not a symbolic link, of at most kMaxSkillPackageBytes; otherwise, or
// when it cannot be read, FileError says why.
std::string readSkillPackage(const std::filesystem::path& fileOrFolder);

}  // namespace orvex
