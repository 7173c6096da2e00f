#include "coach/manual/CoachManualPackage.h"

#include <nlohmann/json.hpp>

#include "base/DateFormats.h"

namespace orvex {

nlohmann::json CoachManualPackage::toJson() const {
    return {{"id", id.string()},
            {"title", title},
            {"sourceLabel", sourceLabel},
            {"storedFileName", storedFileName},
            {"addedAt", referenceSeconds(addedAt)}};
}

std::optional<CoachManualPackage> CoachManualPackage::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto text = [&json](const char* key) -> std::optional<std::string> {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    const auto id = text("id");
    const auto title = text("title");
    const auto sourceLabel = text("sourceLabel");
    const auto storedFileName = text("storedFileName");
    const auto addedAt = json.find("addedAt");
    if (!id || !title || !sourceLabel || !storedFileName || addedAt == json.end() ||
        !addedAt->is_number()) {
        return std::nullopt;
    }
    const auto uuid = Uuid::parse(*id);
    // The stored file is always a plain name in the library's folder; a manifest edited to name
    // another file must not make removal delete it.
    if (!uuid || storedFileName->empty() || storedFileName->find('/') != std::string::npos ||
        *storedFileName == "." || *storedFileName == "..") {
        return std::nullopt;
    }
    return CoachManualPackage{*uuid, *title, *sourceLabel, *storedFileName,
                              fromReferenceSeconds(addedAt->get<double>())};
}

}  // namespace orvex
