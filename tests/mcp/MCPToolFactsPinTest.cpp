#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "coach/agent/CoachMCPClient.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/protocol/MCPBridgeToolTable.h"
#include "mcp/server/MCPCompactJson.h"
#include "mcp/server/MCPToolDescriptors.h"
#include "mcp/server/MCPToolNames.h"

// Pins every fact the tools are known by (what tools/list sends, byte for byte, and each tool's
// treatment) to the files beside this test, so that moving those facts between files changes
// none of them. ORVEX_WRITE_TOOL_FACTS=1 rewrites the files from the current code.
namespace orvex::mcp {
namespace {

const std::string kFixtures = ORVEX_MCP_FIXTURES;

std::string compact(const nlohmann::json& value) {
    std::string text;
    appendCompactJson(text, value);
    return text;
}

nlohmann::json namesIn(const auto& names) {
    return nlohmann::json(std::vector<std::string>(names.begin(), names.end()));
}

// What each tool's name decides: where it runs, its default level, what a batch and the coach
// may call, which arguments it takes, and whether the application refreshes the document after it.
nlohmann::json treatment() {
    nlohmann::json tools = nlohmann::json::object();
    auto all = MCPToolNames::localTools();
    for (const auto& tool : MCPBridgeToolTable::definitions()) {
        all.push_back(tool.at("name").get<std::string>());
    }
    for (const auto& name : all) {
        nlohmann::json facts = nlohmann::json::object();
        facts["actuationQueue"] = MCPToolNames::actuationQueue().contains(name);
        facts["actuating"] = MCPToolNames::actuating().contains(name);
        facts["defaultAlways"] = MCPToolNames::defaultAlways().contains(name);
        facts["batchable"] = MCPToolNames::batchable().contains(name);
        facts["neverWaiting"] = MCPToolNames::neverWaiting().contains(name);
        facts["local"] = MCPToolNames::isLocal(name);
        facts["bridgeName"] = MCPToolNames::isBridgeName(name);
        facts["applicationBridgeTool"] = MCPToolDescriptors::isApplicationBridgeTool(name);
        facts["runsShortcutsCommand"] = MCPBridgeToolTable::runsShortcutsCommand(name);
        facts["bridgeMutating"] = MCPBridge::mutatingTools().contains(name);
        facts["coachLook"] = CoachMCPClient::readOnlyTools().contains(name);
        facts["coachAct"] = CoachMCPClient::actuationTools().contains(name);
        if (const auto* accepted = MCPToolDescriptors::acceptedArguments(name)) {
            facts["acceptedArguments"] = namesIn(*accepted);
        }
        tools[name] = facts;
    }
    // Names no table holds as a tool: a pause step, the protocol's ping, and names shaped like
    // the application's.
    for (const char* stranger : {"sleep", "ping", "shortcuts_delete", "orvex_unknown"}) {
        tools[stranger] = {
            {"local", MCPToolNames::isLocal(stranger)},
            {"bridgeName", MCPToolNames::isBridgeName(stranger)},
            {"batchable", MCPToolNames::batchable().contains(stranger)},
            {"defaultAlways", MCPToolNames::defaultAlways().contains(stranger)},
            {"actuating", MCPToolNames::actuating().contains(stranger)},
            {"actuationQueue", MCPToolNames::actuationQueue().contains(stranger)},
            {"neverWaiting", MCPToolNames::neverWaiting().contains(stranger)},
            {"applicationBridgeTool", MCPToolDescriptors::isApplicationBridgeTool(stranger)}};
    }
    return tools;
}

std::string readFile(const std::string& name) {
    std::ifstream in(kFixtures + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expectPinned(const std::string& name, const std::string& text) {
    if (const char* write = std::getenv("ORVEX_WRITE_TOOL_FACTS"); write && *write == '1') {
        std::ofstream(kFixtures + "/" + name, std::ios::binary) << text << "\n";
    }
    EXPECT_EQ(readFile(name), text + "\n") << name;
}

TEST(MCPToolFactsPinTest, ListsAreByteForByteThoseTheServerAndTheApplicationAlwaysSent) {
    nlohmann::json listedWithoutApplication = MCPToolDescriptors::local();
    for (const auto& tool : MCPToolDescriptors::fallbackBridge()) {
        listedWithoutApplication.push_back(tool);
    }
    expectPinned("tools-list-without-application.json", compact(listedWithoutApplication));
    expectPinned("bridge-tools.json", compact(MCPBridgeToolTable::definitions()));
    expectPinned("bridge-tools-without-shortcuts-command.json",
                 compact(MCPBridgeToolTable::definitionsWithoutShortcutsCommand()));
}

TEST(MCPToolFactsPinTest, EveryToolIsTreatedAsItAlwaysWas) {
    expectPinned("tool-treatment.json", treatment().dump(1));
}

}  // namespace
}  // namespace orvex::mcp
