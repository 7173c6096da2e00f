#pragma once

#include <string>
#include <vector>

namespace orvex {

// Every service measures in points in one global space: the origin is the top-left corner of the
// main screen and y grows downward. Other screens may lie at negative coordinates or beyond the
// main screen's width.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin{};
    Size size{};

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Edges on the minimum side count as inside, edges on the maximum side do not, so that two
    // touching rectangles never both contain a point.
    bool contains(Point point) const {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    bool operator==(const Rect&) const = default;
};

inline Rect makeRect(double x, double y, double width, double height) {
    return Rect{{x, y}, {width, height}};
}

// The overlap of two rectangles; empty (zero size at a's origin) when they do not overlap.
Rect intersection(const Rect& a, const Rect& b);

// Mirrors `rect` top to bottom inside `container`. Layouts written with y growing upward (from
// the bottom edge of a window or screen) convert to this system's top-down space with it, and
// back again: applying it twice gives the original rectangle.
Rect flipVertically(const Rect& rect, const Rect& container);

// "{x, y, width, height}" with up to two decimals, for journals and messages.
std::string describe(const Rect& rect);
std::string describe(Point point);

// One display. `visibleFrame` leaves out the menu bar and docks, the area windows are laid out in.
struct ScreenInfo {
    Rect frame{};
    Rect visibleFrame{};
    double scale = 1.0;  // pixels per point
    bool isMain = false;
    bool operator==(const ScreenInfo&) const = default;
};

}  // namespace orvex
