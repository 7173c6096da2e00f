#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace orvex::mcp {

// The table from local tool name to the tool class operation that runs it. Tool classes add
// their tools when the server is built; a local tool with no entry is one this system cannot
// run yet. Safe from any thread.
class MCPToolRegistry {
  public:
    // Takes the call's arguments (an object) and returns a tool result object.
    using Handler = std::function<nlohmann::json(const nlohmann::json& arguments)>;

    void add(const std::string& name, Handler handler);
    // The handler of `name`, or an empty function.
    Handler find(const std::string& name) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace orvex::mcp
