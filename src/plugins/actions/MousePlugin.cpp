#include "plugins/actions/MousePlugin.h"

#include <optional>

#include "platform/InputSynthesizer.h"
#include "plugins/actions/DesktopTargets.h"

namespace orvex {
namespace {

std::optional<Point> readPoint(const ActionParameters& params, std::string_view xKey,
                               std::string_view yKey) {
    auto x = params.number(xKey);
    auto y = params.number(yKey);
    if (x.has_value() != y.has_value()) {
        throw ParameterError(parameterMessage(x ? yKey : xKey, "is missing"));
    }
    if (!x) {
        return std::nullopt;
    }
    return Point{*x, *y};
}

MouseButton readButton(const ActionParameters& params) {
    const std::string button =
        params.choice(MousePlugin::buttonParameter, {"left", "right", "middle"}, "left");
    return button == "right"    ? MouseButton::right
           : button == "middle" ? MouseButton::middle
                                : MouseButton::left;
}

void click(InputSynthesizer& input, Point at, MouseButton button, int clicks) {
    for (int state = 1; state <= clicks; ++state) {
        input.postMouseEvent({MouseEventType::buttonDown, at, button, state});
        input.postMouseEvent({MouseEventType::buttonUp, at, button, state});
    }
}

}  // namespace

PluginResult MousePlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::string action =
        params.choice(actionParameter, {"move", "click", "doubleClick", "drag", "scroll"}, "click");
    const bool inWindow =
        params.choice(relativeToParameter, {"screen", "window"}, "screen") == "window";
    const MouseButton button = readButton(params);
    std::optional<Point> at = readPoint(params, xParameter, yParameter);
    std::optional<Point> to = readPoint(params, toXParameter, toYParameter);
    const int64_t limit = 10000;
    const int32_t deltaX =
        static_cast<int32_t>(params.integer(deltaXParameter, -limit, limit).value_or(0));
    const int32_t deltaY =
        static_cast<int32_t>(params.integer(deltaYParameter, -limit, limit).value_or(0));
    if ((action == "move" || action == "drag") && !at) {
        throw ParameterError(parameterMessage(xParameter, "is missing"));
    }
    if (action == "drag" && !to) {
        throw ParameterError(parameterMessage(toXParameter, "is missing"));
    }
    if (action == "scroll" && deltaX == 0 && deltaY == 0) {
        throw ParameterError("The parameter \"deltaX\" or \"deltaY\" must give lines to scroll");
    }

    const Platform& desktop = desktopOf(context);
    if (inWindow && (at || to)) {
        const Point corner = targetWindow(desktop, std::nullopt).frame.origin;
        for (auto* point : {&at, &to}) {
            if (*point) {
                **point = Point{(*point)->x + corner.x, (*point)->y + corner.y};
            }
        }
    }
    InputSynthesizer& input = *desktop.inputSynthesizer;
    const Point where = at.value_or(input.pointerLocation());
    if (at) {
        input.postMouseEvent({MouseEventType::moved, where, button, 1});
    }
    if (action == "click" || action == "doubleClick") {
        click(input, where, button, action == "click" ? 1 : 2);
    } else if (action == "drag") {
        input.postMouseEvent({MouseEventType::buttonDown, where, button, 1});
        input.postMouseEvent({MouseEventType::dragged, *to, button, 1});
        input.postMouseEvent({MouseEventType::buttonUp, *to, button, 1});
    } else if (action == "scroll") {
        input.postScrollEvent({deltaY, deltaX});
    }
    return PluginResult::done();
}

}  // namespace orvex
