#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// Cuts the bytes of one local connection into its request line: complete once a line feed
// arrives (a carriage return before it is dropped), too long once more than the limit has
// arrived without one. A value type with no I/O.
class RequestLineFramer {
  public:
    enum class Status { needMore, complete, tooLong };

    explicit RequestLineFramer(size_t maxLineLength) : maxLineLength_(maxLineLength) {}

    // Adds bytes and says where the line stands; once complete or too long, further bytes are
    // ignored.
    Status append(std::string_view bytes);
    // The peer closed its side: a pending unterminated line counts as complete when it is not
    // empty.
    Status finish();
    Status status() const { return status_; }
    // The line without its terminator; meaningful once complete.
    const std::string& line() const { return buffer_; }

  private:
    size_t maxLineLength_;
    std::string buffer_;
    Status status_ = Status::needMore;
};

}  // namespace orvex
