#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::mcp {

// The names of the tools with each trait of MCPToolTable that decides how a call is treated:
// where it runs, whether it is rate-limited and audited, what its level is without a policy,
// and what may be batched.
namespace MCPToolNames {

// Tools that run strictly one at a time, in arrival order, on the actuation queue.
const std::set<std::string, std::less<>>& actuationQueue();
// Tools that change something: rate-limited, and audited when allowed.
const std::set<std::string, std::less<>>& actuating();
// Tools whose level is "always" when neither the policy file nor the global level says more.
const std::set<std::string, std::less<>>& defaultAlways();
// Tools allowed as perform_actions steps.
const std::set<std::string, std::less<>>& batchable();
// The 43 tools of this process, in the order tools/list gives them.
const std::vector<std::string>& localTools();
bool isLocal(std::string_view name);
// Names served by the running application through the bridge.
bool isBridgeName(std::string_view name);
// Built-in tools that only read or set the server's own state (the agent's name, the burst) and
// never wait on anything outside it: no socket, no child, no desktop. Unless the policy asks for
// an approval, such a call ends within microseconds.
const std::set<std::string, std::less<>>& neverWaiting();

}  // namespace MCPToolNames

}  // namespace orvex::mcp
