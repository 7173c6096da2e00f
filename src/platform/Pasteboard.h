#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex {

// The text could not be put on the clipboard (no session, or another program kept it); what was
// there before stays.
class PasteboardError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The general clipboard of the session. Safe from any thread.
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // The plain text on the clipboard; nothing when it holds none (empty, or only images).
    virtual std::optional<std::string> readString() const = 0;
    // Replaces the whole content with plain text; throws PasteboardError when it cannot.
    virtual void writeString(const std::string& text) = 0;
    // Grows by one every time anyone replaces the content, so a change can be noticed by polling.
    virtual int64_t changeCount() const = 0;
    // The type names of what the clipboard holds ("text/plain", "image/png"...), for messages
    // about content that is not text.
    virtual std::vector<std::string> availableTypes() const = 0;
};

}  // namespace orvex
