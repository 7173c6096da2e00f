#include "plugins/actions/WindowPlugin.h"

#include <algorithm>

#include "model/KeyCodeMap.h"
#include "platform/Accessibility.h"
#include "platform/InputSynthesizer.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "plugins/actions/DesktopTargets.h"

namespace orvex {
namespace {

// Closes a window through its close button where the accessibility tree shows one, else with
// Alt+F4 to its application brought to the front, which window managers take as "close the
// active window".
void closeWindow(const Platform& desktop, const WindowInfo& window) {
    Accessibility& accessibility = *desktop.accessibility;
    if (accessibility.isTrusted()) {
        if (auto app = accessibility.applicationElement(window.ownerPid)) {
            for (ElementId child : accessibility.children(*app)) {
                const AccessibilityElement element = accessibility.element(child);
                if (element.role != "AXWindow" || element.title != window.title) {
                    continue;
                }
                for (ElementId part : accessibility.children(child)) {
                    if (accessibility.element(part).subrole == "AXCloseButton") {
                        accessibility.performAction(part, "AXPress");
                        return;
                    }
                }
            }
        }
    }
    desktop.windowServer->raise(window.id);
    desktop.workspace->activate(window.ownerPid);
    desktop.inputSynthesizer->pressKey(*KeyCodeMap::keyCode("F4"), KeyFlags::option);
}

}  // namespace

std::optional<Rect> WindowPlugin::laidOutFrame(std::string_view action, const Rect& visible,
                                               const Rect& current) {
    const double x = visible.origin.x;
    const double y = visible.origin.y;
    const double w = visible.size.width;
    const double h = visible.size.height;
    if (action == "maximize") {
        return visible;
    }
    if (action == "center") {
        const double width = std::min(current.size.width, w);
        const double height = std::min(current.size.height, h);
        return makeRect(x + (w - width) / 2, y + (h - height) / 2, width, height);
    }
    struct Tile {
        std::string_view name;
        double left, top, width, height;  // fractions of the visible area
    };
    static constexpr Tile kTiles[] = {
        {"leftHalf", 0, 0, 0.5, 1},       {"rightHalf", 0.5, 0, 0.5, 1},
        {"topHalf", 0, 0, 1, 0.5},        {"bottomHalf", 0, 0.5, 1, 0.5},
        {"topLeft", 0, 0, 0.5, 0.5},      {"topRight", 0.5, 0, 0.5, 0.5},
        {"bottomLeft", 0, 0.5, 0.5, 0.5}, {"bottomRight", 0.5, 0.5, 0.5, 0.5},
    };
    for (const Tile& tile : kTiles) {
        if (tile.name == action) {
            return makeRect(x + w * tile.left, y + h * tile.top, w * tile.width, h * tile.height);
        }
    }
    return std::nullopt;
}

PluginResult WindowPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::string action = params.choice(
        actionParameter,
        {"move", "resize", "leftHalf", "rightHalf", "topHalf", "bottomHalf", "topLeft", "topRight",
         "bottomLeft", "bottomRight", "center", "maximize", "minimize", "close"},
        "");
    if (action.empty()) {
        throw ParameterError(parameterMessage(actionParameter, "is missing"));
    }
    std::optional<Point> origin;
    std::optional<Size> size;
    if (action == "move") {
        origin = Point{params.requiredNumber(xParameter), params.requiredNumber(yParameter)};
    } else if (action == "resize") {
        size = Size{params.requiredNumber(widthParameter), params.requiredNumber(heightParameter)};
        if (size->width < 1 || size->height < 1) {
            throw ParameterError("The parameters \"width\" and \"height\" must be at least 1");
        }
    }
    const Platform& desktop = desktopOf(context);
    const WindowInfo window = targetWindow(desktop, params.text(titleParameter));
    WindowServer& windows = *desktop.windowServer;
    if (action == "minimize") {
        windows.minimize(window.id);
    } else if (action == "close") {
        closeWindow(desktop, window);
    } else if (origin) {
        windows.setFrame(window.id, Rect{*origin, window.frame.size});
    } else if (size) {
        windows.setFrame(window.id, Rect{window.frame.origin, *size});
    } else {
        const ScreenInfo screen = screenOf(desktop, window.frame);
        windows.setFrame(window.id, *laidOutFrame(action, screen.visibleFrame, window.frame));
    }
    return PluginResult::done();
}

}  // namespace orvex
