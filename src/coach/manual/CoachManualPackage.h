#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/Uuid.h"

namespace orvex {

// One manual the user imported for the coach. Its text lives in `storedFileName` inside the
// library's folder, a name of its own rather than the package's id.
struct CoachManualPackage {
    Uuid id{};
    std::string title{};
    std::string sourceLabel{};  // the file or application the text came from
    std::string storedFileName{};
    WallTime addedAt{};
    bool operator==(const CoachManualPackage&) const = default;

    // The manifest's form: "id", "title", "sourceLabel", "storedFileName" and "addedAt" (seconds
    // since 2001-01-01).
    nlohmann::json toJson() const;
    // Nothing when a key is missing or of another type, or the stored name would reach outside
    // the library's folder.
    static std::optional<CoachManualPackage> fromJson(const nlohmann::json& json);
};

}  // namespace orvex
