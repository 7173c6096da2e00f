/*
 * Checks the tables of tool descriptors: which tools they list, in what order, whether each
 * descriptor has a usable schema, and a few exact texts. namesOf reduces a table to its names for
 * whole-list comparison, and expectWellFormed examines one descriptor at a time. The expected
 * bridge list is written out here, while the local list is compared with the one MCPToolNames
 * holds, so a tool added or moved in only one of those places makes a test fail.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "mcp/protocol/MCPBridgeToolTable.h"
#include "mcp/server/MCPToolDescriptors.h"
#include "mcp/server/MCPToolNames.h"

namespace orvex::mcp {
namespace {

// Keeps table order and duplicates, so comparing the result with a list checks both. A descriptor
// without a name makes at() throw, which fails the test.
std::vector<std::string> namesOf(const nlohmann::json& descriptors) {
    std::vector<std::string> names;
    for (const auto& descriptor : descriptors) {
        names.push_back(descriptor.at("name").get<std::string>());
    }
    return names;
}

// Every descriptor must have the shape clients validate: a description, an object schema with
// properties of the known types, and a `required` list naming only declared properties.
void expectWellFormed(const nlohmann::json& descriptor) {
    static const std::set<std::string> types = {"string",  "integer", "number",
                                                "boolean", "object",  "array"};
    const std::string name = descriptor.at("name");
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the next
    // descriptor. It also keeps the get<std::string>() below from throwing on a description that
    // is not text.
    ASSERT_TRUE(descriptor.at("description").is_string()) << name;
    EXPECT_FALSE(descriptor["description"].get<std::string>().empty()) << name;
    EXPECT_EQ(descriptor["description"].get<std::string>().find('@'), std::string::npos) << name;
    const auto& schema = descriptor.at("inputSchema");
    EXPECT_EQ(schema.at("type"), "object") << name;
    ASSERT_TRUE(schema.at("required").is_array()) << name;
    const auto& properties = schema.at("properties");
    ASSERT_TRUE(properties.is_object()) << name;
    // Only the top level of properties is examined; objects nested inside them or inside array
    // items are not descended into.
    for (const auto& [property, definition] : properties.items()) {
        EXPECT_TRUE(types.contains(definition.at("type").get<std::string>()))
            << name << "." << property;
        // The at("type") above has already thrown if the key is missing. That matters because
        // operator[] on a const json requires the key to exist; the other const lookups in this
        // helper likewise follow an at() for the same key.
        if (definition["type"] == "array") {
            EXPECT_TRUE(definition.at("items").contains("type")) << name << "." << property;
        }
    }
    // An empty list passes, so a tool may have no required arguments, but the key itself must be
    // present.
    for (const auto& required : schema["required"]) {
        EXPECT_TRUE(properties.contains(required.get<std::string>())) << name << " " << required;
    }
}

TEST(MCPToolDescriptorsTest, LocalToolsAreTheFortyThreeInListOrderAndWellFormed) {
    const auto& local = MCPToolDescriptors::local();
    EXPECT_EQ(local.size(), 43u);
    // Vector equality is sensitive to order, so swapping two descriptors fails here even though
    // the size stays 43.
    EXPECT_EQ(namesOf(local), MCPToolNames::localTools());
    for (const auto& descriptor : local) {
        expectWellFormed(descriptor);
    }
}

// Without the application to ask, the three tools that run a Shortcuts command-line tool are
// not listed: this system has none of its own, and only the application knows whether it was
// given one. They remain tools of the application, which a call still reaches.
TEST(MCPToolDescriptorsTest, FallbackBridgeToolsAreTheApplicationsButThoseOfTheShortcutsCommand) {
    const std::vector<std::string> engineTools = {"orvex_list_shortcuts",
                                                  "orvex_list_actions",
                                                  "orvex_describe_shortcut",
                                                  "orvex_run_shortcut",
                                                  "orvex_execution_result",
                                                  "orvex_create_shortcut",
                                                  "orvex_update_shortcut_note",
                                                  "orvex_create_action",
                                                  "orvex_add_action_to_shortcut",
                                                  "orvex_create_hotkey_trigger",
                                                  "orvex_engine_status",
                                                  "orvex_start",
                                                  "orvex_stop",
                                                  "orvex_save"};
    const auto& bridge = MCPToolDescriptors::fallbackBridge();
    EXPECT_EQ(namesOf(bridge), engineTools);
    for (const auto& descriptor : bridge) {
        expectWellFormed(descriptor);
        EXPECT_TRUE(MCPToolNames::isBridgeName(descriptor["name"].get<std::string>()));
    }
    std::vector<std::string> all = engineTools;
    // The full table is the 14 engine tools followed by these three, 17 names in all. The order
    // matters, since the next check compares whole lists.
    all.insert(all.end(), {"shortcuts_list", "shortcuts_run", "shortcuts_view"});
    EXPECT_EQ(namesOf(MCPBridgeToolTable::definitions()), all);
    EXPECT_EQ(namesOf(MCPBridgeToolTable::definitionsWithoutShortcutsCommand()), engineTools);
    // Covers the three unlisted names too: being left out of the fallback list must not stop them
    // from being recognised as the application's.
    for (const std::string& name : all) {
        EXPECT_TRUE(MCPToolDescriptors::isApplicationBridgeTool(name)) << name;
    }
    // Sharing the shortcuts_ prefix is not enough to be recognised.
    EXPECT_FALSE(MCPToolDescriptors::isApplicationBridgeTool("shortcuts_delete"));
}

TEST(MCPToolDescriptorsTest, SpotChecksOfTextsClientsShowTheModel) {
    // Returns a copy of the descriptor, or a null json when the name is absent. Indexing that
    // temporary null yields null again, so a missing tool shows up as a failed comparison.
    const auto find = [](const nlohmann::json& table, const std::string& name) {
        for (const auto& descriptor : table) {
            if (descriptor["name"] == name) {
                return descriptor;
            }
        }
        return nlohmann::json();
    };
    const auto& local = MCPToolDescriptors::local();
    EXPECT_EQ(find(local, "mouse_move")["description"],
              "Move the mouse cursor to a screen position. Coordinates are X root-window pixels, "
              "with the origin at the top-left corner of the screen area that spans every "
              "monitor; use get_windows to obtain window frames.");
    // Comparing the whole object also fails on an added key, while the order of keys does not
    // matter.
    EXPECT_EQ(find(local, "boost_rate_limit")["inputSchema"]["properties"]["seconds"],
              (nlohmann::json{{"type", "number"},
                              {"description", "Burst duration in seconds, 1–20. Default: 20."}}));
    // Reaches the schema of one step inside the array, a depth expectWellFormed does not check.
    EXPECT_EQ(
        find(local, "perform_actions")["inputSchema"]["properties"]["steps"]["items"]["required"],
        nlohmann::json::array({"tool"}));
    // The doubled backslash makes the expected text hold a backslash and the letter n, not a line
    // feed.
    EXPECT_EQ(
        find(local, "shell_session")["inputSchema"]["properties"]["append_newline"]["description"],
        "send: append \\n (press return). Default: true.");
    // This copy is const, so a missing tool makes the indexing below throw instead of yielding
    // null.
    const auto run = find(MCPToolDescriptors::fallbackBridge(), "orvex_run_shortcut");
    EXPECT_EQ(run["inputSchema"]["properties"]["waitTimeoutSeconds"],
              (nlohmann::json{{"type", "integer"},
                              {"description", "Maximum wait (default 120 seconds)"}}));
}

}  // namespace
}  // namespace orvex::mcp
