#include "channels/ChannelSettingsFile.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "base/AtomicFile.h"
#include "model/DocumentCodec.h"

namespace orvex {
namespace {

// The top-level member an error's path starts in ("webhookPort" of "webhookPort").
std::string topMember(const std::string& path) {
    return path.substr(0, path.find_first_of(".["));
}

// The entries of "channels" one by one, so that one the codec refuses leaves the others in use.
std::vector<ChannelConfig> readEntries(const nlohmann::json& entries, ChannelSettings& settings) {
    std::vector<ChannelConfig> channels;
    for (size_t index = 0; index < entries.size(); ++index) {
        const nlohmann::json& entry = entries[index];
        const std::string where = "channels[" + std::to_string(index) + "]";
        try {
            channels.push_back(fromJson<ChannelConfig>(entry, where));
        } catch (const DocumentDecodingError& error) {
            std::string problem = error.problem();
            // The type word is no secret, and it is what the user has to correct.
            if (entry.is_object() && entry.contains("type") && entry["type"].is_string()) {
                problem += " (\"" + entry["type"].get<std::string>() + "\")";
            }
            settings.problems.push_back({error.path(), problem + "; that channel is left off"});
            settings.leftovers.entries.push_back(entry.dump());
        }
    }
    return channels;
}

}  // namespace

ChannelSettings parseChannelSettings(std::string_view text) {
    ChannelSettings settings;
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        settings.unreadable = true;
        settings.problems.push_back(
            {"", json.is_discarded() ? "the file is not JSON" : "the file is not a JSON object"});
        return settings;
    }
    std::optional<std::vector<ChannelConfig>> channels;
    if (const auto found = json.find("channels"); found != json.end() && found->is_array()) {
        channels = readEntries(*found, settings);
        json.erase(found);
    }
    // Each member the codec refuses is set aside and the rest read again; a member refused
    // twice would mean the codec names no member, and then the whole file is refused.
    while (true) {
        try {
            settings.store = fromJson<ChannelStore>(json);
            break;
        } catch (const DocumentDecodingError& error) {
            const std::string member = topMember(error.path());
            const auto found = json.find(member);
            if (member.empty() || found == json.end()) {
                return ChannelSettings{.problems = {{error.path(), error.problem()}},
                                       .unreadable = true};
            }
            settings.problems.push_back({error.path(), error.problem() + "; the default is used"});
            settings.leftovers.members.emplace_back(member, found->dump());
            json.erase(found);
        }
    }
    if (channels) {
        settings.store.channels = std::move(*channels);
    }
    return settings;
}

ChannelSettings readChannelSettings(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        return {};
    }
    try {
        return parseChannelSettings(readFile(file));
    } catch (const std::exception& error) {
        return ChannelSettings{.problems = {{"", error.what()}}, .unreadable = true};
    }
}

std::string channelSettingsText(const ChannelStore& store,
                                const ChannelSettingsLeftovers& leftovers) {
    if (leftovers == ChannelSettingsLeftovers{}) {
        return encodeJsonText(store);
    }
    nlohmann::json json = toJson(store);
    for (const std::string& entry : leftovers.entries) {
        json["channels"].push_back(nlohmann::json::parse(entry));
    }
    for (const auto& [member, value] : leftovers.members) {
        json[member] = nlohmann::json::parse(value);
    }
    return json.dump(2) + "\n";
}

}  // namespace orvex
