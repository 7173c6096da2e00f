#include <gtest/gtest.h>

#include <string>

#include "mcp/server/MCPRequestJson.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

// The value with the type of every part spelled out: the library compares 5 and 5u as equal, but
// the server must see exactly the types the library's own parser gives.
std::string described(const json& value) {
    std::string text = value.type_name();
    if (value.is_discarded()) {
        return "discarded";
    }
    if (value.is_number_unsigned()) {
        text += "u";
    }
    text += "(";
    if (value.is_structured()) {
        for (const auto& item : value.items()) {
            text += (value.is_object() ? item.key() + "=" : std::string()) +
                    described(item.value()) + ",";
        }
    } else {
        text += value.dump();
    }
    return text + ")";
}

TEST(MCPRequestJsonTest, GivesWhatTheLibrarysParserGives) {
    const std::vector<std::string> lines = {
        // The usual shapes.
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"set_agent_identity","arguments":{"name":"bench"}}})",
        R"({"jsonrpc":"2.0","id":"abc","method":"ping"})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"( { "a" : [ 1 , true , false , null , { } , [ ] ] , "b" : 0 }	)",
        R"({"id":18446744073709551615,"big":9999999999999999999,"zero":0})",
        // A repeated member: the last one counts.
        R"({"id":1,"id":{"x":2},"id":3})",
        R"({"id":{"x":1},"id":{"y":2}})",
        // Values the direct reading leaves to the library.
        R"({"id":-1,"n":-0,"f":1.5,"e":2e3,"E":1E-2,"long":123456789012345678901234})",
        R"({"text":"quote \" slash \/ tab \t unicode \u00e9 \ud83d\udc64"})",
        "{\"text\":\"caf\xc3\xa9 \xf0\x9f\x91\xa4\",\"del\":\"\x7f\"}",
        "\xef\xbb\xbf{\"after\":\"a byte order mark\"}",
        std::string(40, '[') + std::string(40, ']'),
        // Not requests, or not JSON at all.
        "5",
        R"("just a string")",
        "[1,2]",
        "",
        "{",
        "{}}",
        R"({"a":01})",
        R"({"a":1.})",
        R"({"a":tru})",
        R"({"a":truex})",
        R"({"a" 1})",
        R"({"a":1,})",
        R"([1,])",
        R"({a:1})",
        "{\"a\":\"line\nbreak\"}",
        "{\"a\":\"\xff\"}",
        R"({"a":1} {"b":2})",
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(described(parseRequestJson(line)), described(json::parse(line, nullptr, false)))
            << line;
    }
}

}  // namespace
}  // namespace orvex::mcp
