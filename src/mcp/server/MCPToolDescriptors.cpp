#include "mcp/server/MCPToolDescriptors.h"

#include <map>
#include <nlohmann/json.hpp>

#include "mcp/protocol/MCPBridgeToolTable.h"
#include "mcp/protocol/MCPToolDescriptor.h"
#include "mcp/protocol/MCPToolTable.h"

namespace orvex::mcp::MCPToolDescriptors {

const nlohmann::json& local() {
    static const nlohmann::json table = [] {
        nlohmann::json descriptors = nlohmann::json::array();
        for (const auto& tool : MCPToolTable::tools) {
            if (tool.has(MCPToolTable::local)) {
                descriptors.push_back(MCPToolDescriptor::of(tool));
            }
        }
        return descriptors;
    }();
    return table;
}

const nlohmann::json& fallbackBridge() {
    return MCPBridgeToolTable::fallbackDefinitions();
}

const std::set<std::string>* acceptedArguments(std::string_view name) {
    static const auto byTool = [] {
        std::map<std::string, std::set<std::string>, std::less<>> names;
        for (const auto& descriptor : local()) {
            auto& accepted = names[descriptor.at("name").get<std::string>()];
            for (const auto& property : descriptor.at("inputSchema").at("properties").items()) {
                accepted.insert(property.key());
            }
        }
        for (const auto& tool : MCPToolTable::tools) {
            if (!tool.has(MCPToolTable::local)) {
                continue;
            }
            std::string_view unlisted = tool.unlistedArguments;
            while (!unlisted.empty()) {
                const size_t end = std::min(unlisted.find(' '), unlisted.size());
                names[std::string(tool.name)].emplace(unlisted.substr(0, end));
                unlisted.remove_prefix(std::min(end + 1, unlisted.size()));
            }
        }
        return names;
    }();
    const auto found = byTool.find(name);
    return found == byTool.end() ? nullptr : &found->second;
}

bool isApplicationBridgeTool(std::string_view name) {
    const MCPToolTable::Tool* tool = MCPToolTable::find(name);
    return tool != nullptr && !tool->has(MCPToolTable::local);
}

}  // namespace orvex::mcp::MCPToolDescriptors
