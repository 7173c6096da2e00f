/*
 * Recognises a chat channel settings file and lists what is wrong with it. checkChannelSettings
 * parses the text twice: once into settings, for the problems and the channel values, and once as
 * plain JSON, so that warnings can point at the entry's position in the user's own file.
 */
#include "ChannelSettingsCheck.h"

#include <nlohmann/json.hpp>

#include "channels/ChannelSettingsFile.h"

namespace orvex::cli {
namespace {

// The path of the first entry of "channels" of this type in the file, as the user wrote it.
std::string entryPath(const nlohmann::json& file, ChannelType type) {
    // The index comes from the raw JSON because entries left out while parsing would shift
    // positions in the parsed store. With a slack entry first and a telegram entry second,
    // telegram gives channels[1]. If no entry matches, the path falls back to the list as a whole.
    const auto entries = file.find("channels");
    if (entries != file.end() && entries->is_array()) {
        for (size_t index = 0; index < entries->size(); ++index) {
            const nlohmann::json& entry = (*entries)[index];
            if (entry.is_object() && entry.value("type", "") == rawWord(type)) {
                return "channels[" + std::to_string(index) + "]";
            }
        }
    }
    return "channels";
}

DocumentProblem warning(std::string path, std::string message) {
    return {.severity = DocumentProblem::Severity::warning,
            .path = std::move(path),
            .message = std::move(message)};
}

}  // namespace

bool isChannelSettingsFile(const std::filesystem::path& file, std::string_view text) {
    // The name alone decides here, so a file of that name with broken JSON is still checked as
    // channel settings.
    if (file.filename() == "ChannelStore.json") {
        return true;
    }
    // Parsing without exceptions gives a discarded value for invalid text, which is not an object,
    // so the answer is then false.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    return json.is_object() && json.contains("channels") && !json.contains("shortcuts") &&
           !json.contains("actions");
}

std::vector<DocumentProblem> checkChannelSettings(std::string_view text) {
    const ChannelSettings settings = parseChannelSettings(text);
    std::vector<DocumentProblem> problems;
    for (const ChannelSettingsProblem& problem : settings.problems) {
        // Severity is left at its default here; the helper above is what marks a problem as a
        // warning.
        problems.push_back({.path = problem.path, .message = problem.message});
    }
    // Has to come before the second parse, which throws on invalid JSON.
    if (settings.unreadable) {
        return problems;
    }
    const nlohmann::json file = nlohmann::json::parse(text);
    bool anyEnabled = false;
    for (const ChannelConfig& channel : settings.store.channels) {
        // A disabled channel takes no messages by choice, so its missing token or senders are not
        // worth a warning.
        if (!channel.isEnabled) {
            continue;
        }
        anyEnabled = true;
        const std::string name(rawWord(channel.type));
        const std::string path = entryPath(file, channel.type);
        if (channel.type == ChannelType::iMessage) {
            problems.push_back(warning(path + ".isEnabled",
                                       "iMessage needs the Messages application, which this "
                                       "system does not have"));
            // Nothing in the settings can make this channel work here, so advice about its senders
            // would be noise.
            continue;
        }
        if (channel.type == ChannelType::telegram && !channel.apiToken) {
            problems.push_back(warning(path + ".apiToken",
                                       "the bot has no token: `orvex channel add telegram` keeps "
                                       "one in the secret store"));
        }
        // Independent of the token check: a new Telegram entry can get both warnings, for instance
        // at channels[0].apiToken and channels[0].allowedSenders.
        if (channel.allowedSenders.empty()) {
            problems.push_back(warning(path + ".allowedSenders", "nobody may run shortcuts on " +
                                                                     name +
                                                                     ": `orvex channel "
                                                                     "allow " +
                                                                     name + " SENDER` lets one"));
        }
    }
    // Said once for the file, and only if some channel is on; with all of them off, the main
    // switch changes nothing.
    if (anyEnabled && !settings.store.isGloballyEnabled) {
        problems.push_back(warning("isGloballyEnabled",
                                   "the channels are off as a whole, so no enabled channel takes "
                                   "messages: `orvex channel enable CHANNEL` turns them on"));
    }
    return problems;
}

}  // namespace orvex::cli
