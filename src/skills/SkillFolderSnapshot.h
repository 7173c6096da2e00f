#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvex {

// The files of one installed skill's folder as they were at a moment, so that a change whose
// document could not then be saved leaves the folder as it found it: a record listing entities
// that the saved document does not hold would later remove whatever takes their identifiers.
// Only the folder's regular files are kept; a skill's folder holds nothing else.
class SkillFolderSnapshot {
  public:
    // Reads the folder's files now; throws the file system's error when one cannot be read.
    explicit SkillFolderSnapshot(std::filesystem::path folder);

    // Puts the folder back as it was: without files, it is removed; otherwise those files are
    // written again (the ones added since stay). Best effort, as it runs after another failure,
    // whose error is the one to report.
    void restore() const;

  private:
    std::filesystem::path folder_;
    std::vector<std::pair<std::filesystem::path, std::string>> files_;
};

}  // namespace orvex
