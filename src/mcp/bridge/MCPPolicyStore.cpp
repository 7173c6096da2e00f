#include "mcp/bridge/MCPPolicyStore.h"

#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/JsonInput.h"

namespace orvex::mcp {

std::optional<MCPPolicyStore> MCPPolicyStore::load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto root = parseOutsideJson(text);
    if (root.is_discarded() || !root.is_object()) {
        return std::nullopt;
    }
    MCPPolicyStore store;
    if (const auto global = root.find("globalLevel"); global != root.end() && global->is_string()) {
        store.globalLevel = global->get<std::string>();
    }
    if (const auto tools = root.find("tools"); tools != root.end() && tools->is_object()) {
        for (const auto& [name, level] : tools->items()) {
            if (level.is_string()) {
                store.tools[name] = level.get<std::string>();
            }
        }
    }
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
    if (rateLimitPerMinute) {
        root["rateLimitPerMinute"] = *rateLimitPerMinute;
    }
    if (exemptAlwaysFromRateLimit) {
        root["exemptAlwaysFromRateLimit"] = *exemptAlwaysFromRateLimit;
    }
    writeFileAtomically(file, root.dump(2) + "\n", kOwnerReadWrite);
}

}  // namespace orvex::mcp
