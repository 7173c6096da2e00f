/*
 * Reads the tool policy from a JSON file and writes it back. Loading gives no policy when the file
 * is absent, empty or unusable, and unusable files are set aside first so that a later save cannot
 * overwrite them. Within a readable object, a member of the wrong type is skipped and its default
 * stays.
 */
#include "mcp/bridge/MCPPolicyStore.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/JsonInput.h"
#include "base/UndecodableFile.h"

namespace orvex::mcp {

std::optional<MCPPolicyStore> MCPPolicyStore::load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFile(file);
    } catch (const FileError& error) {
        // A file that does not exist is the ordinary first start, so there is nothing to set
        // aside.
        if (error.errorNumber() != ENOENT) {
            // Saving a new policy would replace a file that may still hold the user's choices.
            setAsideUndecodableFile(file, error.what(), "MCPPolicy");
        }
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Checked on the raw text, before the parser builds a tree from it.
    if (jsonNestsDeeperThan(text)) {
        setAsideUndecodableFile(
            file, "the policy nests deeper than " + std::to_string(kMaxJsonNesting) + " levels",
            "MCPPolicy");
        return std::nullopt;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        setAsideUndecodableFile(file, error.what(), "MCPPolicy");
        return std::nullopt;
    }
    if (!root.is_object()) {
        setAsideUndecodableFile(file, "the policy is not a JSON object", "MCPPolicy");
        return std::nullopt;
    }
    MCPPolicyStore store;
    if (const auto global = root.find("globalLevel"); global != root.end() && global->is_string()) {
        store.globalLevel = global->get<std::string>();
    }
    if (const auto tools = root.find("tools"); tools != root.end() && tools->is_object()) {
        for (const auto& [name, level] : tools->items()) {
            // One bad level costs only its own entry: {"a":"x","b":3} keeps "a" and drops "b".
            if (level.is_string()) {
                store.tools[name] = level.get<std::string>();
            }
        }
    }
    // A whole number such as 60 is taken, but 60.0 is a floating-point value and leaves the limit
    // unset.
    if (const auto limit = root.find("rateLimitPerMinute");
        limit != root.end() && limit->is_number_integer()) {
        store.rateLimitPerMinute = limit->get<long long>();
    }
    if (const auto exempt = root.find("exemptAlwaysFromRateLimit");
        exempt != root.end() && exempt->is_boolean()) {
        store.exemptAlwaysFromRateLimit = exempt->get<bool>();
    }
    return store;
}

void MCPPolicyStore::save(const std::filesystem::path& file) const {
    nlohmann::json root = {{"globalLevel", globalLevel}, {"tools", tools}};
    // Unset members are left out, so loading finds them unset again; an exemption set to false is
    // still written.
    if (rateLimitPerMinute) {
        root["rateLimitPerMinute"] = *rateLimitPerMinute;
    }
    if (exemptAlwaysFromRateLimit) {
        root["exemptAlwaysFromRateLimit"] = *exemptAlwaysFromRateLimit;
    }
    // The file is replaced with just these members, so others that load() passed over are not
    // kept.
    writeFileAtomically(file, root.dump(2) + "\n", kOwnerReadWrite);
}

}  // namespace orvex::mcp
