#pragma once

#include <cstddef>
#include <string_view>

namespace orvex {

// Compares every byte whatever the first difference, so that the time an answer takes says
// nothing about how much of a guessed token was right. Only the length shows, and the tokens
// compared this way have a fixed one.
inline bool equalInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace orvex
