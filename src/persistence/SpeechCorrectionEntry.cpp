#include "persistence/SpeechCorrectionEntry.h"

#include <nlohmann/json.hpp>

namespace orvex {

void to_json(nlohmann::json& json, const SpeechCorrectionEntry& entry) {
    json = nlohmann::json{{"pattern", entry.pattern}, {"replacement", entry.replacement}};
}

void from_json(const nlohmann::json& json, SpeechCorrectionEntry& entry) {
    json.at("pattern").get_to(entry.pattern);
    json.at("replacement").get_to(entry.replacement);
}

std::string encodeSpeechDictionary(const SpeechCorrections& corrections) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [pattern, replacement] : corrections) {
        array.push_back(SpeechCorrectionEntry{pattern, replacement});
    }
    return array.dump();
}

SpeechCorrections decodeSpeechDictionary(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    if (!json.is_array()) {
        throw nlohmann::json::type_error::create(302, "the dictionary is not an array", &json);
    }
    SpeechCorrections corrections;
    corrections.reserve(json.size());
    for (const nlohmann::json& item : json) {
        auto entry = item.get<SpeechCorrectionEntry>();
        corrections.emplace_back(std::move(entry.pattern), std::move(entry.replacement));
    }
    return corrections;
}

}  // namespace orvex
