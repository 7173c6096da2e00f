#include "mcp/protocol/MCPBridgeToolTable.h"

#include <nlohmann/json.hpp>

#include "mcp/protocol/MCPToolDescriptor.h"
#include "mcp/protocol/MCPToolTable.h"

namespace orvex::mcp {

namespace {

// The application's tools in list order, each in the form `describe` gives, leaving out those
// with every one of `without`'s traits (none when it is zero).
template <class Describe>
nlohmann::json bridgeTools(std::uint32_t without, Describe describe) {
    nlohmann::json table = nlohmann::json::array();
    for (const auto& tool : MCPToolTable::tools) {
        if (!tool.has(MCPToolTable::local) && (without == 0 || !tool.has(without))) {
            table.push_back(describe(tool));
        }
    }
    return table;
}

}  // namespace

const nlohmann::json& MCPBridgeToolTable::definitions() {
    static const nlohmann::json table = bridgeTools(0, MCPToolDescriptor::of);
    return table;
}

bool MCPBridgeToolTable::runsShortcutsCommand(std::string_view name) {
    return MCPToolTable::has(name, MCPToolTable::runsShortcutsCommand);
}

const nlohmann::json& MCPBridgeToolTable::definitionsWithoutShortcutsCommand() {
    static const nlohmann::json table =
        bridgeTools(MCPToolTable::runsShortcutsCommand, MCPToolDescriptor::of);
    return table;
}

const nlohmann::json& MCPBridgeToolTable::fallbackDefinitions() {
    static const nlohmann::json table =
        bridgeTools(MCPToolTable::runsShortcutsCommand, MCPToolDescriptor::fallbackOf);
    return table;
}

}  // namespace orvex::mcp
