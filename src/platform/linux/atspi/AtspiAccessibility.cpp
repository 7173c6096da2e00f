#include "platform/linux/atspi/AtspiAccessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "platform/linux/atspi/AtspiClientStart.h"
#include "platform/linux/atspi/AtspiNames.h"
#include "platform/linux/atspi/AtspiTreeReader.h"
#include "platform/linux/glib/GlibLoopThread.h"

namespace orvex {
namespace {

// A search for the focused element or a menu bar visits at most this many elements, so that a
// huge document cannot hold every caller for seconds.
constexpr size_t kSearchLimit = 5000;
constexpr size_t kMenuBarDepth = 4;

[[noreturn]] void fail(AccessibilityErrorCode code, const std::string& message) {
    throw AccessibilityError(code, message);
}

// Turns a libatspi error into this interface's: an object or application that no longer exists
// makes the element invalid, anything else is a call that could not complete.
void check(GError* error, const char* what) {
    if (error == nullptr) {
        return;
    }
    const std::string_view text = error->message != nullptr ? error->message : "";
    const std::string message = std::string(what) + ": " + std::string(text);
    bool gone = false;
    for (const std::string_view sign :
         {"UnknownObject", "ServiceUnknown", "does not exist", "was not provided by any",
          "Unknown object", "no longer exists"}) {
        gone = gone || text.find(sign) != std::string_view::npos;
    }
    g_error_free(error);
    fail(gone ? AccessibilityErrorCode::invalidElement : AccessibilityErrorCode::cannotComplete,
         message);
}

std::string taken(gchar* text) {
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

std::optional<std::string> nonEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

// A reference that libatspi handed over, released when it goes.
template <typename Object>
struct Ref {
    Object* object = nullptr;
    Ref() = default;
    explicit Ref(Object* taken) : object(taken) {}
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~Ref() {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
    Object* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};

using Accessible = Ref<AtspiAccessible>;

bool isWindowRole(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_FILE_CHOOSER;
}

// The states an element reports beyond enabled and focused, as attributes.
void applyStates(AccessibilityElement& element, const std::function<bool(AtspiStateType)>& has) {
    element.enabled = has(ATSPI_STATE_ENABLED) || has(ATSPI_STATE_SENSITIVE);
    element.focused = has(ATSPI_STATE_FOCUSED);
    if (has(ATSPI_STATE_SELECTABLE)) {
        element.attributes["AXSelected"] = has(ATSPI_STATE_SELECTED);
    }
    if (has(ATSPI_STATE_EXPANDABLE)) {
        element.attributes["AXExpanded"] = has(ATSPI_STATE_EXPANDED);
    }
    if (has(ATSPI_STATE_FOCUSABLE)) {
        element.attributes["AXFocusable"] = true;
    }
    if (has(ATSPI_STATE_SHOWING)) {
        element.attributes["AXShowing"] = true;
    }
}

}  // namespace

// The libatspi side, used only on the loop thread.
class AtspiAccessibility::Client {
  public:
    // Made once startAtspiClient() has connected libatspi to the accessibility bus and attached
    // that connection to GLib's default context, which only the loop thread iterates.
    Client() = default;
    ~Client() {
        for (auto& [id, known] : known_) {
            if (known.object != nullptr) {
                g_object_unref(known.object);
            }
        }
    }

    // Element numbers.

    ElementId intern(AtspiAccessible* object) {
        auto* base = reinterpret_cast<AtspiObject*>(object);
        const ElementId id = internKey(
            base->app != nullptr && base->app->bus_name != nullptr ? base->app->bus_name : "",
            base->path != nullptr ? base->path : "", std::nullopt);
        Known& known = known_.at(id);
        if (known.object == nullptr) {
            known.object = static_cast<AtspiAccessible*>(g_object_ref(object));
        }
        return id;
    }

    // An element seen in a bulk read: its object is looked up through its parent on first use.
    ElementId internKey(const std::string& busName, const std::string& path,
                        std::optional<ElementId> parent) {
        const std::string key = busName + '\n' + path;
        const auto found = ids_.find(key);
        if (found != ids_.end()) {
            return found->second;
        }
        const ElementId id = ++lastId_;
        ids_.emplace(key, id);
        known_.emplace(id, Known{path, nullptr, parent});
        return id;
    }

    AtspiAccessible* object(ElementId id) {
        const auto found = known_.find(id);
        if (found == known_.end()) {
            fail(AccessibilityErrorCode::invalidElement, "no such element");
        }
        if (found->second.object != nullptr) {
            return found->second.object;
        }
        if (found->second.parent) {
            const std::string path = found->second.path;
            for (Accessible& child : childObjects(object(*found->second.parent))) {
                const char* childPath = reinterpret_cast<AtspiObject*>(child.get())->path;
                if (childPath != nullptr && path == childPath) {
                    found->second.object = static_cast<AtspiAccessible*>(g_object_ref(child.get()));
                    return found->second.object;
                }
            }
        }
        fail(AccessibilityErrorCode::invalidElement, "the element no longer exists");
    }

    // Reading.

    AtspiRole role(AtspiAccessible* object) {
        GError* error = nullptr;
        const AtspiRole result = atspi_accessible_get_role(object, &error);
        check(error, "role");
        return result;
    }

    std::set<AtspiStateType> states(AtspiAccessible* object) {
        Ref<AtspiStateSet> set(atspi_accessible_get_state_set(object));
        std::set<AtspiStateType> result;
        if (!set) {
            return result;
        }
        GArray* array = atspi_state_set_get_states(set.get());
        for (guint index = 0; array != nullptr && index < array->len; ++index) {
            result.insert(g_array_index(array, AtspiStateType, index));
        }
        if (array != nullptr) {
            g_array_free(array, TRUE);
        }
        if (result.contains(ATSPI_STATE_DEFUNCT)) {
            fail(AccessibilityErrorCode::invalidElement, "the element no longer exists");
        }
        return result;
    }

    std::vector<Accessible> childObjects(AtspiAccessible* object) {
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(object, &error);
        check(error, "children");
        std::vector<Accessible> result;
        for (gint index = 0; index < count; ++index) {
            Accessible child(atspi_accessible_get_child_at_index(object, index, &error));
            if (error != nullptr) {
                // A child that went away between the count and the read is simply not there.
                g_clear_error(&error);
                continue;
            }
            if (child) {
                result.push_back(std::move(child));
            }
        }
        return result;
    }

    std::optional<Rect> frame(AtspiAccessible* object) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
        if (!component) {
            return std::nullopt;
        }
        GError* error = nullptr;
        AtspiRect* extents =
            atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
        if (error != nullptr || extents == nullptr) {
            g_clear_error(&error);
            return std::nullopt;
        }
        const Rect result = makeRect(extents->x, extents->y, extents->width, extents->height);
        g_free(extents);
        return result;
    }

    std::vector<std::string> atspiActions(AtspiAccessible* object) {
        Ref<AtspiAction> action(atspi_accessible_get_action_iface(object));
        std::vector<std::string> names;
        if (!action) {
            return names;
        }
        GError* error = nullptr;
        const gint count = atspi_action_get_n_actions(action.get(), &error);
        g_clear_error(&error);
        for (gint index = 0; index < count; ++index) {
            names.push_back(taken(atspi_action_get_action_name(action.get(), index, &error)));
            g_clear_error(&error);
        }
        return names;
    }

    AccessibilityElement describe(ElementId id) {
        AtspiAccessible* object = this->object(id);
        GError* error = nullptr;
        AccessibilityElement element;
        element.id = id;
        const AtspiRole role = this->role(object);
        const std::set<AtspiStateType> states = this->states(object);
        element.role = axRoleForAtspiRole(taken(atspi_role_get_name(role)),
                                          states.contains(ATSPI_STATE_MULTI_LINE));
        element.pid = static_cast<int32_t>(atspi_accessible_get_process_id(object, &error));
        g_clear_error(&error);
        element.roleDescription =
            nonEmpty(taken(atspi_accessible_get_localized_role_name(object, &error)));
        g_clear_error(&error);
        element.title = nonEmpty(taken(atspi_accessible_get_name(object, &error)));
        check(error, "name");
        element.description = nonEmpty(taken(atspi_accessible_get_description(object, &error)));
        g_clear_error(&error);
        element.identifier = nonEmpty(taken(atspi_accessible_get_accessible_id(object, &error)));
        g_clear_error(&error);
        element.value = value(object, role, states);
        element.frame = frame(object);
        applyStates(element, [&](AtspiStateType state) { return states.contains(state); });
        for (const std::string& name : atspiActions(object)) {
            std::string ax = axActionForAtspiAction(name);
            if (std::find(element.actions.begin(), element.actions.end(), ax) ==
                element.actions.end()) {
                element.actions.push_back(std::move(ax));
            }
        }
        Ref<AtspiValue> numeric(atspi_accessible_get_value_iface(object));
        if (numeric && !states.contains(ATSPI_STATE_READ_ONLY)) {
            for (const char* ax : {"AXIncrement", "AXDecrement"}) {
                if (std::find(element.actions.begin(), element.actions.end(), ax) ==
                    element.actions.end()) {
                    element.actions.emplace_back(ax);
                }
            }
        }
        element.childCount =
            static_cast<size_t>(std::max(0, atspi_accessible_get_child_count(object, &error)));
        g_clear_error(&error);
        return element;
    }

    // What the element holds: its text, its number, or its checked state. A password field's
    // text never leaves the application that holds it, whatever the field claims to offer.
    std::optional<std::string> value(AtspiAccessible* object, AtspiRole role,
                                     const std::set<AtspiStateType>& states) {
        if (role == ATSPI_ROLE_PASSWORD_TEXT) {
            return std::nullopt;
        }
        GError* error = nullptr;
        if (Ref<AtspiText> text(atspi_accessible_get_text_iface(object)); text) {
            const gint count = atspi_text_get_character_count(text.get(), &error);
            if (error == nullptr) {
                std::string contents = taken(atspi_text_get_text(text.get(), 0, count, &error));
                if (error == nullptr) {
                    return contents;
                }
            }
            g_clear_error(&error);
        }
        if (Ref<AtspiValue> numeric(atspi_accessible_get_value_iface(object)); numeric) {
            const double current = atspi_value_get_current_value(numeric.get(), &error);
            if (error == nullptr) {
                return nlohmann::json(current).dump();
            }
            g_clear_error(&error);
        }
        if (states.contains(ATSPI_STATE_CHECKABLE)) {
            return states.contains(ATSPI_STATE_CHECKED) ? "1" : "0";
        }
        return std::nullopt;
    }

    // Finding.

    std::vector<Accessible> applications() {
        Accessible desktop(atspi_get_desktop(0));
        if (!desktop) {
            fail(AccessibilityErrorCode::cannotComplete, "the accessibility registry is not there");
        }
        return childObjects(desktop.get());
    }

    Accessible application(int32_t pid) {
        for (Accessible& app : applications()) {
            GError* error = nullptr;
            const guint appPid = atspi_accessible_get_process_id(app.get(), &error);
            g_clear_error(&error);
            if (static_cast<int32_t>(appPid) == pid) {
                return std::move(app);
            }
        }
        return {};
    }

    // The first element at or below `root` (depth first, showing subtrees only) that `matches`.
    std::optional<ElementId> find(AtspiAccessible* root, size_t maxDepth,
                                  const std::function<bool(AtspiAccessible*)>& matches) {
        size_t visited = 0;
        std::function<std::optional<ElementId>(AtspiAccessible*, size_t)> visit =
            [&](AtspiAccessible* object, size_t depth) -> std::optional<ElementId> {
            if (++visited > kSearchLimit) {
                return std::nullopt;
            }
            if (matches(object)) {
                return intern(object);
            }
            if (depth >= maxDepth) {
                return std::nullopt;
            }
            for (Accessible& child : childObjects(object)) {
                try {
                    if (auto found = visit(child.get(), depth + 1)) {
                        return found;
                    }
                } catch (const AccessibilityError&) {
                    // A child that vanished during the search is skipped.
                }
            }
            return std::nullopt;
        };
        return visit(root, 0);
    }

    bool hasState(AtspiAccessible* object, AtspiStateType state) {
        try {
            return states(object).contains(state);
        } catch (const AccessibilityError&) {
            return false;
        }
    }

    // The application's windows on screen, the active one first.
    std::vector<Accessible> windows(AtspiAccessible* app) {
        std::vector<Accessible> active;
        std::vector<Accessible> others;
        for (Accessible& window : childObjects(app)) {
            if (hasState(window.get(), ATSPI_STATE_ACTIVE)) {
                active.push_back(std::move(window));
            } else if (hasState(window.get(), ATSPI_STATE_SHOWING)) {
                others.push_back(std::move(window));
            }
        }
        for (Accessible& window : others) {
            active.push_back(std::move(window));
        }
        return active;
    }

    std::optional<ElementId> focusedIn(AtspiAccessible* app, bool activeWindowOnly) {
        for (Accessible& window : windows(app)) {
            if (activeWindowOnly && !hasState(window.get(), ATSPI_STATE_ACTIVE)) {
                continue;
            }
            auto found = find(window.get(), SIZE_MAX, [&](AtspiAccessible* object) {
                return hasState(object, ATSPI_STATE_FOCUSED);
            });
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    }

    std::optional<ElementId> focused() {
        for (Accessible& app : applications()) {
            if (auto found = focusedIn(app.get(), true)) {
                return found;
            }
        }
        return std::nullopt;
    }

    std::optional<ElementId> focused(int32_t pid) {
        Accessible app = application(pid);
        return app ? focusedIn(app.get(), false) : std::nullopt;
    }

    std::optional<ElementId> menuBar(int32_t pid) {
        Accessible app = application(pid);
        if (!app) {
            return std::nullopt;
        }
        for (Accessible& window : windows(app.get())) {
            auto found = find(window.get(), kMenuBarDepth, [&](AtspiAccessible* object) {
                return role(object) == ATSPI_ROLE_MENU_BAR;
            });
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    }

    std::optional<ElementId> atPoint(Point point) {
        const int x = static_cast<int>(std::floor(point.x));
        const int y = static_cast<int>(std::floor(point.y));
        // Active windows first: they are in front of every other window that overlaps them.
        std::vector<Accessible> candidates;
        std::vector<Accessible> behind;
        for (Accessible& app : applications()) {
            for (Accessible& window : windows(app.get())) {
                const std::optional<Rect> area = frame(window.get());
                if (!area || !area->contains(point)) {
                    continue;
                }
                (hasState(window.get(), ATSPI_STATE_ACTIVE) ? candidates : behind)
                    .push_back(std::move(window));
            }
        }
        for (Accessible& window : behind) {
            candidates.push_back(std::move(window));
        }
        if (candidates.empty()) {
            return std::nullopt;
        }
        Accessible current(static_cast<AtspiAccessible*>(g_object_ref(candidates.front().get())));
        for (size_t depth = 0; depth < kSearchLimit; ++depth) {
            Ref<AtspiComponent> component(atspi_accessible_get_component_iface(current.get()));
            if (!component) {
                break;
            }
            GError* error = nullptr;
            Accessible deeper(atspi_component_get_accessible_at_point(
                component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, &error));
            g_clear_error(&error);
            if (!deeper || deeper.get() == current.get()) {
                break;
            }
            current = std::move(deeper);
        }
        return intern(current.get());
    }

    // Acting.

    void perform(ElementId id, const std::string& axAction) {
        AtspiAccessible* object = this->object(id);
        GError* error = nullptr;
        if (axAction == "AXIncrement" || axAction == "AXDecrement") {
            if (Ref<AtspiValue> numeric(atspi_accessible_get_value_iface(object)); numeric) {
                double step = atspi_value_get_minimum_increment(numeric.get(), &error);
                g_clear_error(&error);
                if (!(step > 0)) {
                    step = 1;
                }
                const double current = atspi_value_get_current_value(numeric.get(), &error);
                check(error, axAction.c_str());
                atspi_value_set_current_value(
                    numeric.get(), current + (axAction == "AXIncrement" ? step : -step), &error);
                check(error, axAction.c_str());
                return;
            }
        }
        const std::vector<std::string> offered = atspiActions(object);
        for (const std::string& wanted : atspiActionsForAxAction(axAction)) {
            const auto found = std::find(offered.begin(), offered.end(), wanted);
            if (found == offered.end()) {
                continue;
            }
            Ref<AtspiAction> action(atspi_accessible_get_action_iface(object));
            const gboolean done = atspi_action_do_action(
                action.get(), static_cast<gint>(found - offered.begin()), &error);
            check(error, axAction.c_str());
            if (!done) {
                fail(AccessibilityErrorCode::cannotComplete, "the application refused " + axAction);
            }
            return;
        }
        if (axAction == "AXRaise") {
            grabFocus(object);
            return;
        }
        fail(AccessibilityErrorCode::actionUnsupported, "the element does not offer " + axAction);
    }

    void grabFocus(AtspiAccessible* object) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
        if (!component) {
            fail(AccessibilityErrorCode::attributeUnsupported, "the element cannot take focus");
        }
        GError* error = nullptr;
        atspi_component_grab_focus(component.get(), &error);
        check(error, "AXFocused");
    }

    void setValue(ElementId id, const std::string& value) {
        AtspiAccessible* object = this->object(id);
        GError* error = nullptr;
        if (Ref<AtspiEditableText> text(atspi_accessible_get_editable_text_iface(object)); text) {
            atspi_editable_text_set_text_contents(text.get(), value.c_str(), &error);
            check(error, "AXValue");
            return;
        }
        if (Ref<AtspiValue> numeric(atspi_accessible_get_value_iface(object)); numeric) {
            char* end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            if (value.empty() || end == nullptr || *end != '\0' || !std::isfinite(number)) {
                fail(AccessibilityErrorCode::illegalArgument,
                     "the element takes a number, not \"" + value + "\"");
            }
            atspi_value_set_current_value(numeric.get(), number, &error);
            check(error, "AXValue");
            return;
        }
        fail(AccessibilityErrorCode::attributeUnsupported, "the element's value cannot be set");
    }

    void setAttribute(ElementId id, const std::string& name, const nlohmann::json& value) {
        AtspiAccessible* object = this->object(id);
        GError* error = nullptr;
        if (name == "AXValue") {
            setValue(id, value.is_string() ? value.get<std::string>() : value.dump());
        } else if (name == "AXFocused") {
            if (!value.is_boolean()) {
                fail(AccessibilityErrorCode::illegalArgument, "AXFocused takes true or false");
            }
            // Focus can be given, not taken away: something else must take it.
            if (value.get<bool>()) {
                grabFocus(object);
            }
        } else if (name == "AXPosition" || name == "AXSize") {
            const bool position = name == "AXPosition";
            const char* first = position ? "x" : "width";
            const char* second = position ? "y" : "height";
            if (!value.is_object() || !value.contains(first) || !value.contains(second) ||
                !value[first].is_number() || !value[second].is_number()) {
                fail(AccessibilityErrorCode::illegalArgument,
                     name + " takes {\"" + first + "\", \"" + second + "\"} numbers");
            }
            Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
            if (!component) {
                fail(AccessibilityErrorCode::attributeUnsupported, "the element has no frame");
            }
            const int a = static_cast<int>(value[first].get<double>());
            const int b = static_cast<int>(value[second].get<double>());
            const gboolean done = position
                                      ? atspi_component_set_position(
                                            component.get(), a, b, ATSPI_COORD_TYPE_SCREEN, &error)
                                      : atspi_component_set_size(component.get(), a, b, &error);
            check(error, name.c_str());
            if (!done) {
                fail(AccessibilityErrorCode::cannotComplete, "the application refused " + name);
            }
        } else if (name == "AXEnhancedUserInterface") {
            // AT-SPI toolkits always export their whole tree; there is nothing to switch on.
        } else {
            fail(AccessibilityErrorCode::attributeUnsupported, name + " cannot be set here");
        }
    }

    // The subtree in depth-first order with role, texts, frame and states, read in bulk; nothing
    // when the application cannot list children in one call.
    std::optional<std::vector<AccessibilityTreeNode>> tree(ElementId root, size_t maxDepth,
                                                           size_t maxChildren, size_t maxNodes) {
        AtspiAccessible* rootObject = object(root);
        auto* base = reinterpret_cast<AtspiObject*>(rootObject);
        std::optional<std::vector<AtspiRawNode>> raw;
        if (base->app != nullptr && base->app->bus_name != nullptr && base->path != nullptr) {
            raw = readAtspiTree(atspi_get_a11y_bus(), base->app->bus_name, base->path, maxDepth,
                                maxChildren, maxNodes);
        }
        if (!raw) {
            return std::nullopt;
        }
        GError* error = nullptr;
        const auto pid = static_cast<int32_t>(atspi_accessible_get_process_id(rootObject, &error));
        g_clear_error(&error);
        std::vector<ElementId> ids(raw->size(), root);
        std::vector<std::vector<size_t>> below(raw->size());
        for (size_t index = 1; index < raw->size(); ++index) {
            const AtspiRawNode& node = (*raw)[index];
            ids[index] = internKey(node.busName, node.path, ids[*node.parent]);
            below[*node.parent].push_back(index);
        }
        std::vector<AccessibilityTreeNode> nodes;
        nodes.reserve(raw->size());
        std::vector<size_t> stack{0};
        while (!stack.empty()) {
            const size_t index = stack.back();
            stack.pop_back();
            const AtspiRawNode& node = (*raw)[index];
            auto has = [&](AtspiStateType state) { return ((node.states >> state) & 1U) != 0; };
            if (has(ATSPI_STATE_DEFUNCT)) {
                continue;
            }
            AccessibilityElement element;
            element.id = ids[index];
            element.pid = node.busName == (*raw)[0].busName ? pid : 0;
            element.role =
                axRoleForAtspiRole(taken(atspi_role_get_name(static_cast<AtspiRole>(node.role))),
                                   has(ATSPI_STATE_MULTI_LINE));
            element.title = nonEmpty(node.name);
            element.description = nonEmpty(node.description);
            element.frame = node.frame;
            element.childCount = static_cast<size_t>(std::max(0, node.childCount));
            applyStates(element, has);
            nodes.push_back({std::move(element), node.depth});
            stack.insert(stack.end(), below[index].rbegin(), below[index].rend());
        }
        return nodes;
    }

    std::optional<ElementId> parentOf(ElementId id) {
        GError* error = nullptr;
        Accessible above(atspi_accessible_get_parent(object(id), &error));
        check(error, "parent");
        if (!above || role(above.get()) == ATSPI_ROLE_DESKTOP_FRAME) {
            return std::nullopt;
        }
        return intern(above.get());
    }

    std::optional<ElementId> windowOf(ElementId id) {
        std::optional<ElementId> current = id;
        while (current) {
            if (isWindowRole(role(object(*current)))) {
                return current;
            }
            current = parentOf(*current);
        }
        return std::nullopt;
    }

  private:
    struct Known {
        std::string path;
        AtspiAccessible* object = nullptr;  // held; nothing until first needed
        std::optional<ElementId> parent;
    };
    std::map<std::string, ElementId> ids_;
    std::map<ElementId, Known> known_;
    ElementId lastId_ = 0;
};

AtspiAccessibility::AtspiAccessibility(std::shared_ptr<GlibLoopThread> loopThread)
    : loopThread_(std::move(loopThread)) {}

AtspiAccessibility::~AtspiAccessibility() {
    if (client_ && loopThread_->isRunning()) {
        // The client's references belong to the loop thread's libatspi; they are let go there.
        loopThread_->post([client = std::move(client_)]() mutable { client.reset(); });
    }
}

template <typename Work>
auto AtspiAccessibility::onClient(Work&& work) {
    if (!isTrusted()) {
        throw AccessibilityError(
            AccessibilityErrorCode::apiDisabled,
            accessibilityBusProblem().value_or("the accessibility bus does not answer"));
    }
    if (!loopThread_->sync([] { return startAtspiClient(); })) {
        throw AccessibilityError(AccessibilityErrorCode::apiDisabled,
                                 "the accessibility bus did not answer when Orvex first connected "
                                 "to it; restart Orvex once it answers");
    }
    return loopThread_->sync([this, &work] {
        if (!client_) {
            client_ = std::make_shared<Client>();
        }
        return work(*client_);
    });
}

bool AtspiAccessibility::isTrusted() const {
    // Once the bus has answered it is taken to stay; a bus that goes away shows up as failing
    // calls, and a later check asks again.
    if (trusted_.load()) {
        return true;
    }
    const bool reachable = !accessibilityBusProblem().has_value();
    trusted_.store(reachable);
    return reachable;
}

bool AtspiAccessibility::promptForTrust() {
    // There is nothing to grant on this desktop: asking the session bus for the accessibility
    // bus starts it when it can be started.
    return isTrusted();
}

std::optional<ElementId> AtspiAccessibility::applicationElement(int32_t pid) {
    return onClient([pid](Client& client) -> std::optional<ElementId> {
        Accessible app = client.application(pid);
        return app ? std::optional<ElementId>(client.intern(app.get())) : std::nullopt;
    });
}

AccessibilityElement AtspiAccessibility::element(ElementId element) {
    return onClient([element](Client& client) { return client.describe(element); });
}

std::vector<ElementId> AtspiAccessibility::children(ElementId element) {
    return onClient([element](Client& client) {
        std::vector<ElementId> ids;
        for (Accessible& child : client.childObjects(client.object(element))) {
            ids.push_back(client.intern(child.get()));
        }
        return ids;
    });
}

std::optional<ElementId> AtspiAccessibility::parent(ElementId element) {
    return onClient([element](Client& client) { return client.parentOf(element); });
}

std::optional<ElementId> AtspiAccessibility::window(ElementId element) {
    return onClient([element](Client& client) { return client.windowOf(element); });
}

std::optional<ElementId> AtspiAccessibility::elementAtPoint(Point point) {
    return onClient([point](Client& client) { return client.atPoint(point); });
}

std::optional<ElementId> AtspiAccessibility::focusedElement() {
    return onClient([](Client& client) { return client.focused(); });
}

std::optional<ElementId> AtspiAccessibility::focusedElement(int32_t pid) {
    return onClient([pid](Client& client) { return client.focused(pid); });
}

std::optional<ElementId> AtspiAccessibility::menuBar(int32_t pid) {
    return onClient([pid](Client& client) { return client.menuBar(pid); });
}

void AtspiAccessibility::performAction(ElementId element, const std::string& action) {
    onClient([&](Client& client) { client.perform(element, action); });
}

void AtspiAccessibility::setValue(ElementId element, const std::string& value) {
    onClient([&](Client& client) { client.setValue(element, value); });
}

void AtspiAccessibility::setAttribute(ElementId element, const std::string& name,
                                      const nlohmann::json& value) {
    onClient([&](Client& client) { client.setAttribute(element, name, value); });
}

std::vector<AccessibilityTreeNode> AtspiAccessibility::tree(ElementId root, size_t maxDepth,
                                                            size_t maxChildren, size_t maxNodes) {
    // One hop to the loop thread for the whole walk instead of one per element.
    auto bulk = onClient(
        [&](Client& client) { return client.tree(root, maxDepth, maxChildren, maxNodes); });
    return bulk ? std::move(*bulk)
                : accessibilityTreeByElement(*this, root, maxDepth, maxChildren, maxNodes);
}

}  // namespace orvex
