#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvex {

// A skill operation that could not be done; the message is the text the user sees.
class SkillError : public std::runtime_error {
  public:
    enum class Kind {
        skillNotFound,
        downloadFailed,
        directoryError,
        invalidSkillData,
        alreadyInstalled,
        referencesOutside,
    };

    static SkillError skillNotFound(const std::string& id);
    static SkillError downloadFailed(const std::string& url);
    static SkillError directoryError(const std::string& message);
    static SkillError invalidSkillData();
    // A second installation would leave the first one's entities in the document with nothing
    // left to remove them.
    static SkillError alreadyInstalled(const std::string& id);
    // `uses` names, per shortcut, what it refers to that the package does not carry, such as
    // `shortcut "Mail": action 1, trigger 1`.
    static SkillError referencesOutside(const std::vector<std::string>& uses);

    Kind kind() const { return kind_; }
    // The skill id, the download address, the directory message or what the package refers to
    // outside itself; empty for invalidSkillData.
    const std::string& item() const { return item_; }

  private:
    SkillError(Kind kind, std::string item, const std::string& message);

    Kind kind_;
    std::string item_;
};

}  // namespace orvex
