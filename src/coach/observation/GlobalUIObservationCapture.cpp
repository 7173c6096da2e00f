#include "coach/observation/GlobalUIObservationCapture.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include "platform/Workspace.h"

namespace orvex {

namespace {

constexpr size_t kPathElements = 6;

std::optional<std::string> present(const std::optional<std::string>& text) {
    if (text && !text->empty()) {
        return text;
    }
    return std::nullopt;
}

// Any failure of the accessibility interface reads as absent. `read` returns an optional.
template <typename Read>
auto attempt(Read&& read) -> std::invoke_result_t<Read> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RunningApplication> applicationOf(const Workspace* workspace, int32_t pid) {
    if (!workspace || pid == 0) {
        return std::nullopt;
    }
    try {
        for (RunningApplication& application : workspace->runningApplications()) {
            if (application.pid == pid) {
                return std::move(application);
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string label(const AccessibilityElement& element, const std::string& appName) {
    if (element.role == "AXApplication") {
        return appName;
    }
    std::string text = humanizeAXName(element.role);
    if (const auto named = present(element.title) ? element.title : present(element.description)) {
        text += " " + *named;
    }
    return text;
}

std::vector<std::string> pathOf(Accessibility& accessibility, const AccessibilityElement& element,
                                const std::string& appName) {
    std::vector<std::string> labels{label(element, appName)};
    std::optional<ElementId> next = attempt([&] { return accessibility.parent(element.id); });
    while (next && labels.size() < kPathElements) {
        const auto ancestor = attempt([&] { return std::optional(accessibility.element(*next)); });
        if (!ancestor) {
            break;
        }
        labels.push_back(label(*ancestor, appName));
        next = attempt([&] { return accessibility.parent(*next); });
    }
    std::reverse(labels.begin(), labels.end());
    return labels;
}

}  // namespace

std::optional<GlobalUIObservation> observeElement(Accessibility& accessibility,
                                                  const Workspace* workspace, ElementId elementId,
                                                  GlobalUIObservation::Source source, Point pointer,
                                                  WallTime now) {
    const auto element = attempt([&] { return std::optional(accessibility.element(elementId)); });
    if (!element) {
        return std::nullopt;
    }
    GlobalUIObservation observation;
    observation.source = source;
    observation.timestamp = now;
    observation.pointerLocation = pointer;
    if (const auto application = applicationOf(workspace, element->pid)) {
        observation.appName = application->name.value_or("");
        observation.bundleIdentifier = present(application->bundleIdentifier);
    }
    if (observation.appName.empty()) {
        // An application the workspace does not list still names itself in its root element.
        const auto root = attempt([&] { return accessibility.applicationElement(element->pid); });
        if (root) {
            const auto rootElement =
                attempt([&] { return std::optional(accessibility.element(*root)); });
            if (rootElement) {
                observation.appName = rootElement->title.value_or("");
            }
        }
    }
    observation.role = element->role;
    observation.subrole = present(element->subrole);
    observation.title = present(element->title);
    observation.elementDescription = present(element->description);
    observation.value = present(element->value);
    observation.identifier = present(element->identifier);
    observation.help = present(element->help);
    const auto window = attempt([&] { return accessibility.window(elementId); });
    if (window) {
        if (const auto windowElement =
                attempt([&] { return std::optional(accessibility.element(*window)); })) {
            observation.windowTitle = present(windowElement->title);
        }
    }
    if (element->frame && element->frame->size.width > 1.0 && element->frame->size.height > 1.0) {
        observation.frame = element->frame;
    }
    observation.path = pathOf(accessibility, *element, observation.appName);
    return observation;
}

std::optional<GlobalUIObservation> captureGlobalUIObservation(Accessibility& accessibility,
                                                              const Workspace* workspace,
                                                              std::optional<Point> pointer,
                                                              WallTime now) {
    // Without the pointer's position there is nothing "under the pointer": asking at the origin
    // would describe, and let the agent click, a control the user never pointed at.
    if (pointer) {
        const auto atPoint = attempt([&] { return accessibility.elementAtPoint(*pointer); });
        if (atPoint) {
            if (auto observation =
                    observeElement(accessibility, workspace, *atPoint,
                                   GlobalUIObservation::Source::pointer, *pointer, now)) {
                return observation;
            }
        }
    }
    const auto focused = attempt([&] { return accessibility.focusedElement(); });
    if (focused) {
        return observeElement(accessibility, workspace, *focused,
                              GlobalUIObservation::Source::focusedElement,
                              pointer.value_or(Point{}), now);
    }
    return std::nullopt;
}

}  // namespace orvex
