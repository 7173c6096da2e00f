#include "mcp/server/tools/ClipboardTool.h"

#include <string>

#include "base/Utf8.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "platform/Pasteboard.h"

namespace orvex::mcp {

ClipboardTool::ClipboardTool(std::shared_ptr<Pasteboard> pasteboard)
    : pasteboard_(std::move(pasteboard)) {}

nlohmann::json ClipboardTool::get(const nlohmann::json&) const {
    if (auto text = pasteboard_->readString()) {
        return MCPToolResult::text(*text);
    }
    std::string types;
    for (const std::string& type : pasteboard_->availableTypes()) {
        types += (types.empty() ? "" : ", ") + type;
    }
    return MCPToolResult::text("(clipboard is empty or contains non-text data: " + types + ")");
}

nlohmann::json ClipboardTool::set(const nlohmann::json& arguments) const {
    const auto text = MCPToolArguments::string(arguments, "text");
    if (!text) {
        return MCPToolResult::failure("INVALID_ARGS", "Required parameter: text");
    }
    pasteboard_->writeString(*text);
    return MCPToolResult::text("Clipboard set (" + std::to_string(codePointCount(*text)) +
                               " characters)");
}

}  // namespace orvex::mcp
