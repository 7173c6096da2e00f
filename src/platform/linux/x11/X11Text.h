#pragma once

#include <string>
#include <string_view>

namespace orvex::x11 {

// The code points of UTF-8 text; a sequence cut short at the end is taken as far as it goes.
// Callers check validity first where it matters (typing refuses invalid text).
std::u32string codePointsOf(std::string_view utf8);

}  // namespace orvex::x11
