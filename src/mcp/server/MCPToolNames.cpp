#include "mcp/server/MCPToolNames.h"

#include "mcp/protocol/MCPToolTable.h"

namespace orvex::mcp::MCPToolNames {

namespace {

using NameSet = std::set<std::string, std::less<>>;

NameSet namesWith(std::uint32_t traits) {
    return MCPToolTable::namesWith<NameSet>(traits);
}

}  // namespace

const NameSet& actuationQueue() {
    static const NameSet names = namesWith(MCPToolTable::actuationQueue);
    return names;
}

const NameSet& actuating() {
    static const NameSet names = namesWith(MCPToolTable::actuating);
    return names;
}

const NameSet& defaultAlways() {
    static const NameSet names = [] {
        NameSet always = namesWith(MCPToolTable::defaultAlways);
        // The protocol's own request, which check_policy has always listed among the levels;
        // no tool has the name.
        always.emplace("ping");
        return always;
    }();
    return names;
}

const NameSet& batchable() {
    static const NameSet names = [] {
        NameSet steps = namesWith(MCPToolTable::batchable);
        // A pause between steps, which perform_actions takes itself; no tool has the name.
        steps.emplace("sleep");
        return steps;
    }();
    return names;
}

const std::vector<std::string>& localTools() {
    static const auto names =
        MCPToolTable::namesWith<std::vector<std::string>>(MCPToolTable::local);
    return names;
}

bool isLocal(std::string_view name) {
    return MCPToolTable::has(name, MCPToolTable::local);
}

bool isBridgeName(std::string_view name) {
    return name.starts_with("orvex_") || name.starts_with("shortcuts_");
}

const NameSet& neverWaiting() {
    static const NameSet names = namesWith(MCPToolTable::neverWaiting);
    return names;
}

}  // namespace orvex::mcp::MCPToolNames
