#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// A skill operation that could not be done; the message is the text the user sees.
class SkillError : public std::runtime_error {
  public:
    enum class Kind { skillNotFound, downloadFailed, directoryError, invalidSkillData };

    static SkillError skillNotFound(const std::string& id);
    static SkillError downloadFailed(const std::string& url);
    static SkillError directoryError(const std::string& message);
    static SkillError invalidSkillData();

    Kind kind() const { return kind_; }
    // The skill id, the download address or the directory message; empty for invalidSkillData.
    const std::string& item() const { return item_; }

  private:
    SkillError(Kind kind, std::string item, const std::string& message);

    Kind kind_;
    std::string item_;
};

}  // namespace orvex
