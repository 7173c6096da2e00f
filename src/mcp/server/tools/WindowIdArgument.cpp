#include "mcp/server/tools/WindowIdArgument.h"

#include <limits>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

WindowIdArgument::Reading WindowIdArgument::read(const nlohmann::json& arguments) {
    const auto found = arguments.find("window_id");
    if (found == arguments.end() || found->is_null()) {
        return Absent{};
    }
    if (const auto id = MCPToolArguments::wholeNumber(arguments, "window_id", 0,
                                                      std::numeric_limits<WindowId>::max())) {
        return static_cast<WindowId>(*id);
    }
    return MCPToolResult::failure("INVALID_ARGS",
                                  "window_id must be a window id from get_windows (a whole "
                                  "number), not " +
                                      found->dump());
}

}  // namespace orvex::mcp
