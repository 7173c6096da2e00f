#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvex {

// The questions the coach answers without its model. The application names are as the user typed
// them; the area key is a lower-case word ("speech", "menus").
struct CoachLocalRequest {
    enum class Kind {
        createLaunchShortcut,
        recommendHotkey,
        guideLaunchShortcut,
        explainArea,
        helpWithThis,
        describeProduct,
        firstShortcut,
    };

    Kind kind = Kind::describeProduct;
    // The application name or the area key; empty for the kinds without one.
    std::string payload{};

    // The request a question makes, or nothing when the model should answer it.
    static std::optional<CoachLocalRequest> classify(std::string_view question);

    bool operator==(const CoachLocalRequest&) const = default;
};

}  // namespace orvex
