#pragma once

#include <cstddef>
#include <iterator>

namespace orvex {

// Walks JSON text as a parser reads it, but presents each run of whitespace between tokens as
// its first character alone. A pretty-printed document is about 40% indentation, and the
// parser's per-character cost is the larger part of reading one. Any run of whitespace
// separates tokens exactly as a single character does, and text inside strings is passed as it
// is (backslash escapes included), so the parser sees the same tokens and fails on the same
// faults; only the byte positions it counts are not those of the text, so a failure is located
// by parsing the original text again. A value type used on one thread at a time.
class JsonCompactingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    JsonCompactingIterator() = default;
    JsonCompactingIterator(const char* at, const char* end) : at_(at), end_(end) {}

    reference operator*() const { return *at_; }

    JsonCompactingIterator& operator++() {
        const char c = *at_++;
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
        } else if (c == '"') {
            inString_ = true;
        } else if (isSpace(c)) {
            while (at_ != end_ && isSpace(*at_)) {
                ++at_;
            }
        }
        return *this;
    }
    JsonCompactingIterator operator++(int) {
        JsonCompactingIterator before = *this;
        ++*this;
        return before;
    }

    bool operator==(const JsonCompactingIterator& other) const { return at_ == other.at_; }

  private:
    // The whitespace of the JSON grammar; other characters are left to the parser to refuse.
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    const char* at_ = nullptr;
    const char* end_ = nullptr;
    bool inString_ = false;
    bool escaped_ = false;
};

}  // namespace orvex
