#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex {

// One correction the speech input applies to what it heard: text matching `pattern` becomes
// `replacement`. Stored as {"pattern": ..., "replacement": ...}.
struct SpeechCorrectionEntry {
    std::string pattern{};
    std::string replacement{};

    bool operator==(const SpeechCorrectionEntry&) const = default;
};

// The corrections as (pattern, replacement) pairs, in the user's order.
using SpeechCorrections = std::vector<std::pair<std::string, std::string>>;

// The dictionary file's text: a compact JSON array of entries. Throws when the pairs cannot be
// encoded (text that is not UTF-8).
std::string encodeSpeechDictionary(const SpeechCorrections& corrections);
// The pairs of a dictionary file, in file order. Throws when the text is not a JSON array of
// objects with a text "pattern" and a text "replacement".
SpeechCorrections decodeSpeechDictionary(std::string_view text);

}  // namespace orvex
