#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvex::cli {

// Ends an export command with the daemon's (or the file's) answer: refuses when the answer lists
// a name under "missing", else writes the text under `key` to `output` atomically ("-": standard
// output). Exits 0 when written, 1 with the reason otherwise.
[[noreturn]] void writeExportAnswer(const std::string& command, const nlohmann::json& answer,
                                    const std::string& key, const std::string& output);

}  // namespace orvex::cli
