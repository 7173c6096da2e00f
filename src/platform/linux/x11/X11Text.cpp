/*
 * Decodes UTF-8 to code points in one pass, sizing each sequence by its lead byte.
 */
#include "platform/linux/x11/X11Text.h"

namespace orvex::x11 {

std::u32string codePointsOf(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Two bytes mask with 0x1F: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

}  // namespace orvex::x11
