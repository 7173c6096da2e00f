#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/DocumentCheck.h"

namespace orvex::cli {

// Whether `file` holds the chat channels' settings rather than a document: it is called
// ChannelStore.json, or its text is a JSON object with "channels" and no shortcuts or actions.
bool isChannelSettingsFile(const std::filesystem::path& file, std::string_view text);

// Every problem of the channel settings `text`: the parts orvexd would leave out (errors), and
// settings that leave a channel unable to take a message (warnings: a bot without a token, a
// channel that allows nobody, channels on one by one but off as a whole).
std::vector<DocumentProblem> checkChannelSettings(std::string_view text);

}  // namespace orvex::cli
