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

// The channel settings as read from their file. A part that does not decode is left out (the
// rest is used as it stands) and named in `problems`; a file that is not a JSON object at all
// is `unreadable`, with the defaults in `store`.
struct ChannelSettings {
    ChannelStore store{};
    ChannelSettingsLeftovers leftovers{};
    // One line per part left out: where it is and what is wrong ("channels[1].type: unknown
    // channel type (\"sms\")"). No line quotes anything but a channel's type word.
    std::vector<std::string> problems{};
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
