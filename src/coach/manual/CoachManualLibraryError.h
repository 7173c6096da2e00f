#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// Why a manual could not be imported; what() is the text the user sees.
class CoachManualLibraryError : public std::runtime_error {
  public:
    enum class Kind { unsupportedFormat, emptyFile };

    // A file extension, or a sentence that says what to do instead.
    static CoachManualLibraryError unsupportedFormat(const std::string& format);
    static CoachManualLibraryError emptyFile();

    Kind kind() const { return kind_; }
    const std::string& payload() const { return payload_; }

  private:
    CoachManualLibraryError(Kind kind, std::string payload, const std::string& description)
        : std::runtime_error(description), kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
};

}  // namespace orvex
