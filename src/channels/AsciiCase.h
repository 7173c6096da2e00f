#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orvex {

// HTTP names its header fields, schemes and parameters in ASCII, whose case does not count.
inline bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

inline bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithIgnoringASCIICase(a, b);
}

}  // namespace orvex
