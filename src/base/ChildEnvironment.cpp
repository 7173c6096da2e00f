/*
 * Builds the environment list for a child process by copying the entries whose names pass the
 * secret check and then adding the overrides. The strings own the text; pointers() only lays an
 * exec-style array over them.
 */
#include "base/ChildEnvironment.h"

#include <algorithm>
#include <cctype>

extern char** environ;

namespace orvex::ChildEnvironment {

namespace {

std::string_view nameOf(std::string_view entry) {
    // Without an equals sign, find returns npos and the whole entry counts as the name.
    return entry.substr(0, entry.find('='));
}

}  // namespace

bool isSecretName(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "ORVEX_MCP_TOKEN") {
        return true;
    }
    const auto has = [&upper](std::string_view part) {
        return upper.find(part) != std::string::npos;
    };
    // Both halves must match: orvex_api_key is secret through KEY and ORVEX, while API_TOKEN
    // passes because it has neither ORVEX nor MCP.
    return (has("TOKEN") || has("SECRET") || has("KEY")) && (has("ORVEX") || has("MCP"));
}

std::vector<std::string> filtered(char** environment, const std::vector<std::string>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = nameOf(text);
        // The inherited entry is left out when an override has its name, so the child does not see
        // the variable twice.
        const bool overridden =
            std::any_of(overrides.begin(), overrides.end(),
                        [name](const std::string& override) { return nameOf(override) == name; });
        if (!isSecretName(name) && !overridden) {
            entries.emplace_back(text);
        }
    }
    for (const std::string& override : overrides) {
        // Overrides go through the same check, so a caller cannot bring a secret name back in.
        if (!isSecretName(nameOf(override))) {
            entries.push_back(override);
        }
    }
    return entries;
}

std::vector<std::string> current(const std::vector<std::string>& overrides) {
    return filtered(environ, overrides);
}

std::vector<char*> pointers(std::vector<std::string>& entries) {
    std::vector<char*> result;
    result.reserve(entries.size() + 1);
    for (std::string& entry : entries) {
        result.push_back(entry.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace orvex::ChildEnvironment
