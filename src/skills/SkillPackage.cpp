#include "skills/SkillPackage.h"

#include <algorithm>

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
    return skill;
}

std::string readSkillPackage(const std::filesystem::path& fileOrFolder) {
    std::error_code error;
    // The folder itself is the user's choice and may be reached through a link; the package
    // inside it may not be one.
    const bool isFolder = std::filesystem::is_directory(fileOrFolder, error);
    return readUntrustedFile(isFolder ? fileOrFolder / kSkillPackageFileName : fileOrFolder,
                             kMaxSkillPackageBytes);
}

}  // namespace orvex
