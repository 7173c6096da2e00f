#include "channels/TelegramOffsetFile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"

namespace orvex {
namespace {

// The bot's id: the digits before the token's colon, and nothing when the token has no such
// part (then no two bots can be told apart, and any kept offset reads as this bot's).
std::string botIDOf(std::string_view token) {
    const std::string_view id = token.substr(0, token.find(':'));
    if (id.size() == token.size() || !std::all_of(id.begin(), id.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return {};
    }
    return std::string(id);
}

}  // namespace

std::filesystem::path TelegramOffsetFile::besideSettings(const std::filesystem::path& storeFile) {
    return storeFile.parent_path() / "TelegramOffset.json";
}

int64_t TelegramOffsetFile::load(std::string_view token) const {
    std::string text;
    try {
        text = readFile(file_);
    } catch (const FileError&) {
        return 0;
    }
    const nlohmann::json kept = nlohmann::json::parse(text, nullptr, false);
    if (!kept.is_object()) {
        return 0;
    }
    const auto bot = kept.find("bot");
    const auto offset = kept.find("offset");
    // A non-negative integer reads as unsigned; anything else is no offset of ours.
    if (bot == kept.end() || *bot != botIDOf(token) || offset == kept.end() ||
        !offset->is_number_unsigned() ||
        offset->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return 0;
    }
    return static_cast<int64_t>(offset->get<uint64_t>());
}

void TelegramOffsetFile::save(std::string_view token, int64_t offset) const {
    const nlohmann::json kept = {{"bot", botIDOf(token)}, {"offset", offset}};
    writeFileAtomically(file_, kept.dump(2) + "\n", kOwnerReadWrite);
}

}  // namespace orvex
