// Small helpers of the value types the service interfaces share.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/InputSynthesizer.h"
#include "platform/ScreenCapture.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace orvex {

const char* toString(MouseButton button) {
    switch (button) {
        case MouseButton::left:
            return "left";
        case MouseButton::right:
            return "right";
        case MouseButton::middle:
            return "middle";
    }
    return "?";
}

const char* toString(MouseEventType type) {
    switch (type) {
        case MouseEventType::moved:
            return "moved";
        case MouseEventType::buttonDown:
            return "buttonDown";
        case MouseEventType::buttonUp:
            return "buttonUp";
        case MouseEventType::dragged:
            return "dragged";
    }
    return "?";
}

std::string describe(const MouseEvent& event) {
    if (event.type == MouseEventType::moved) {
        return fmt::format("moved {}", describe(event.location));
    }
    return fmt::format("{} {} {} click={}", toString(event.type), toString(event.button),
                       describe(event.location), event.clickState);
}

const char* toString(ActivationPolicy policy) {
    switch (policy) {
        case ActivationPolicy::regular:
            return "regular";
        case ActivationPolicy::accessory:
            return "accessory";
        case ActivationPolicy::prohibited:
            return "prohibited";
    }
    return "?";
}

std::string describe(const RunningApplication& application) {
    std::string text = application.name.value_or("?");
    if (application.bundleIdentifier) {
        text += " (" + *application.bundleIdentifier + ")";
    }
    return text + fmt::format(" pid {}", application.pid);
}

uint32_t CapturedImage::pixel(int x, int y) const {
    const size_t offset =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return (uint32_t{rgba[offset]} << 24) | (uint32_t{rgba[offset + 1]} << 16) |
           (uint32_t{rgba[offset + 2]} << 8) | uint32_t{rgba[offset + 3]};
}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_boolean()) {
        return std::nullopt;
    }
    return stored->get<bool>();
}

std::optional<int64_t> UserDefaults::integerValue(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_number_integer()) {
        return std::nullopt;
    }
    return stored->get<int64_t>();
}

std::optional<double> UserDefaults::doubleValue(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_number()) {
        return std::nullopt;
    }
    return stored->get<double>();
}

std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_string()) {
        return std::nullopt;
    }
    return stored->get<std::string>();
}

}  // namespace orvex
