#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::mcp {

// Cuts the byte stream of standard input into LF-terminated lines. It knows nothing of where the
// bytes come from, so tests feed it chunks directly. A line that grows past kMaxLineBytes before
// its LF arrives is reported once and then dropped up to and including that LF, which bounds the
// pending buffer by the limit plus one chunk. Owned by the reader thread.
class MCPLineFramer {
  public:
    static constexpr size_t kMaxLineBytes = 16777216;

    using LineHandler = std::function<void(std::string_view rawLine)>;
    using OverflowHandler = std::function<void()>;

    // Takes one chunk. `onLine` receives each completed line without its LF, in order;
    // `onOverflow` is called when the unfinished line passes the limit.
    void feed(std::string_view chunk, const LineHandler& onLine, const OverflowHandler& onOverflow);

    size_t pendingSize() const { return pending_.size(); }
    bool isDiscarding() const { return discarding_; }

    // Turns a raw line into request text: nothing when it is not valid UTF-8 or is blank once
    // surrounding white space (including a CR before the LF) is trimmed.
    static std::optional<std::string_view> requestText(std::string_view rawLine);

  private:
    std::string pending_;
    bool discarding_ = false;
};

}  // namespace orvex::mcp
