#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/ChannelStore.h"

namespace orvex {

// What of "ChannelStore.json" could not be read, kept as its JSON text so that writing the
// settings back loses none of it: an entry of "channels" (a channel a newer version knows, a
// misspelt type) and a top-level member of the wrong kind.
struct ChannelSettingsLeftovers {
    std::vector<std::string> entries{};
    std::vector<std::pair<std::string, std::string>> members{};

    bool operator==(const ChannelSettingsLeftovers&) const = default;
};

// A part of the file left out: where, in the file's own notation ("channels[1].type"; empty for
// the whole file), and what is wrong. Neither quotes anything but a channel's type word.
struct ChannelSettingsProblem {
    std::string path;
    std::string message;

    // "path: message", or the message alone.
    std::string text() const { return path.empty() ? message : path + ": " + message; }
};

// The channel settings as read from their file. A part that does not decode is left out (the
// rest is used as it stands) and named in `problems`; a file that is not a JSON object at all
// is `unreadable`, with the defaults in `store`.
struct ChannelSettings {
    ChannelStore store{};
    ChannelSettingsLeftovers leftovers{};
    std::vector<ChannelSettingsProblem> problems{};
    bool unreadable = false;
};

// Reads `text`, the whole file.
ChannelSettings parseChannelSettings(std::string_view text);
// Reads the file; a missing file gives the defaults with no problem, one that cannot be read is
// unreadable.
ChannelSettings readChannelSettings(const std::filesystem::path& file);
// The file's text for `store`, with the leftovers written back where they were.
std::string channelSettingsText(const ChannelStore& store,
                                const ChannelSettingsLeftovers& leftovers);

}  // namespace orvex
