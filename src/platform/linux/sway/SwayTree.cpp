/*
 * Turns sway's JSON replies into plain lists of windows and screens. The window list comes from a
 * depth-first walk that visits children in focus order, so at each level the most recently focused
 * branch is listed first. The screen list starts with the main screen. Text that does not parse,
 * or has the wrong outer type, gives an empty list; both parsers keep no state between calls.
 */
#include "platform/linux/sway/SwayTree.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvex::sway {
namespace {

using nlohmann::json;

constexpr std::string_view kScratchpad = "__i3_scratch";

// A node without a rectangle gets an empty one at the origin, as does each missing number.
Rect rectOf(const json& node) {
    const auto rect = node.find("rect");
    if (rect == node.end() || !rect->is_object()) {
        return {};
    }
    return {{rect->value("x", 0.0), rect->value("y", 0.0)},
            {rect->value("width", 0.0), rect->value("height", 0.0)}};
}

std::string stringOr(const json& node, const char* key) {
    const auto value = node.find(key);
    return value != node.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The children of a node in focus order: the ones its "focus" list names first, in that order.
std::vector<const json*> childrenInFocusOrder(const json& node) {
    // Tiled children are gathered before floating ones, which decides the order among those the
    // focus list does not name.
    std::vector<const json*> children;
    for (const char* list : {"nodes", "floating_nodes"}) {
        const auto found = node.find(list);
        if (found != node.end() && found->is_array()) {
            for (const json& child : *found) {
                if (child.is_object()) {
                    children.push_back(&child);
                }
            }
        }
    }
    std::vector<int64_t> focus;
    if (const auto found = node.find("focus"); found != node.end() && found->is_array()) {
        for (const json& id : *found) {
            if (id.is_number_integer()) {
                focus.push_back(id.get<int64_t>());
            }
        }
    }
    const auto rank = [&focus](const json* child) {
        // An id missing from the list ranks after all the listed ones, and the stable sort keeps
        // such children in their gathered order. With children 5, 6, 7 and focus [7, 5] the ranks
        // are 1, 2, 0, so the order is 7, 5, 6.
        const auto at = std::find(focus.begin(), focus.end(), child->value("id", int64_t{-1}));
        return at - focus.begin();
    };
    std::stable_sort(children.begin(), children.end(),
                     [&rank](const json* a, const json* b) { return rank(a) < rank(b); });
    return children;
}

void collect(const json& node, bool inScratchpad, std::vector<SwayView>& views) {
    const std::string type = stringOr(node, "type");
    if (type == "workspace" && stringOr(node, "name") == kScratchpad) {
        // The flag is passed by value, so it reaches everything below the scratchpad workspace but
        // not its siblings.
        inScratchpad = true;
    }
    const auto pid = node.find("pid");
    // Containers that merely group others have no process, so a positive pid is what marks a
    // window.
    if ((type == "con" || type == "floating_con") && pid != node.end() &&
        pid->is_number_integer() && pid->get<int64_t>() > 0) {
        SwayView view;
        view.id = node.value("id", int64_t{0});
        view.pid = static_cast<int32_t>(pid->get<int64_t>());
        // A Wayland window is known by its app_id. X11 windows lack one and give their instance
        // and class instead, in that order, with empty names left out.
        if (const std::string appId = stringOr(node, "app_id"); !appId.empty()) {
            view.classes.push_back(appId);
        } else if (const auto x = node.find("window_properties");
                   x != node.end() && x->is_object()) {
            for (const char* key : {"instance", "class"}) {
                if (const std::string name = stringOr(*x, key); !name.empty()) {
                    view.classes.push_back(name);
                }
            }
        }
        if (const auto name = node.find("name"); name != node.end() && name->is_string()) {
            view.title = name->get<std::string>();
        }
        view.frame = rectOf(node);
        view.focused = node.value("focused", false);
        view.visible = node.value("visible", false);
        view.floating = type == "floating_con";
        view.inScratchpad = inScratchpad;
        views.push_back(std::move(view));
    }
    // Children are visited whether or not the node itself was a window, and a parent is listed
    // before them.
    for (const json* child : childrenInFocusOrder(node)) {
        collect(*child, inScratchpad, views);
    }
}

}  // namespace

std::vector<SwayView> parseSwayViews(std::string_view tree) {
    std::vector<SwayView> views;
    const json root = json::parse(tree, nullptr, false);
    if (root.is_object()) {
        collect(root, false, views);
    }
    return views;
}

std::vector<ScreenInfo> parseSwayOutputs(std::string_view outputs) {
    std::vector<ScreenInfo> screens;
    const json list = json::parse(outputs, nullptr, false);
    if (!list.is_array()) {
        return screens;
    }
    for (const json& output : list) {
        // An output that is switched off, or does not say that it is active, is no screen.
        if (!output.is_object() || !output.value("active", false)) {
            continue;
        }
        ScreenInfo screen;
        screen.frame = rectOf(output);
        // The whole output counts as visible: space taken by bars is not subtracted here.
        screen.visibleFrame = screen.frame;
        screen.scale = output.value("scale", 1.0);
        screen.isMain = output.value("focused", false);
        if (screen.isMain) {
            // The focused output goes to the front, wherever sway lists it; the others keep their
            // order.
            screens.insert(screens.begin(), screen);
        } else {
            screens.push_back(screen);
        }
    }
    // With no output focused, the first one becomes main, so a list that is not empty has a main
    // screen at its front.
    if (!screens.empty() && std::none_of(screens.begin(), screens.end(),
                                         [](const ScreenInfo& s) { return s.isMain; })) {
        screens.front().isMain = true;
    }
    return screens;
}

}  // namespace orvex::sway
