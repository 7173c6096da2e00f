#include "platform/Geometry.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvex {

Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    if (right <= left || bottom <= top) {
        return Rect{a.origin, {}};
    }
    return makeRect(left, top, right - left, bottom - top);
}

Rect flipVertically(const Rect& rect, const Rect& container) {
    Rect flipped = rect;
    flipped.origin.y = container.minY() + (container.maxY() - rect.maxY());
    return flipped;
}

namespace {
std::string number(double value) {
    std::string text = fmt::format("{:.2f}", value);
    // Trailing zeros carry no information and make snapshots harder to read.
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}
}  // namespace

std::string describe(const Rect& rect) {
    return fmt::format("{{{}, {}, {}, {}}}", number(rect.origin.x), number(rect.origin.y),
                       number(rect.size.width), number(rect.size.height));
}

std::string describe(Point point) {
    return fmt::format("({}, {})", number(point.x), number(point.y));
}

}  // namespace orvex
