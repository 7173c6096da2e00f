#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace orvex::mcp {

// What the approval prompt shows of one tool call, so that the user judges the call itself and
// not just the tool's name: one line on what the call will do, and each argument with its value.
// Values are shown the way the logs keep them: secrets masked (a key that names a secret, a
// password in a link, a credential after "Bearer"), line breaks visible, and a long text cut with
// its length said. Pure functions, safe from any thread.
namespace MCPApprovalSummary {

// The longest part of a text value the prompt shows, in characters.
inline constexpr size_t kShownCharacters = 160;

// One sentence on the call's effect: "Types 22 characters into the focused window.",
// "Runs a shell command with your rights: rm -rf build".
std::string effect(const std::string& tool, const nlohmann::json& arguments);

// Each argument as "name: value", in the order of their names; an empty list for none.
std::vector<std::string> shownArguments(const nlohmann::json& arguments);

// The steps of a perform_actions batch, each as "1. tool: name: value, name: value".
std::vector<std::string> shownSteps(const nlohmann::json& steps);

// A value as the prompt shows it, masked and cut as above; `key` is the argument's name.
std::string shownValue(const std::string& key, const nlohmann::json& value,
                       size_t limit = kShownCharacters);

}  // namespace MCPApprovalSummary

}  // namespace orvex::mcp
