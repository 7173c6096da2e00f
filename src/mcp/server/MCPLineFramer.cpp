#include "mcp/server/MCPLineFramer.h"

#include "mcp/server/MCPText.h"

namespace orvex::mcp {

void MCPLineFramer::feed(std::string_view chunk, const LineHandler& onLine,
                         const OverflowHandler& onOverflow) {
    const size_t firstNewline = chunk.find('\n');
    if (firstNewline == std::string_view::npos) {
        if (discarding_) {
            return;
        }
        pending_.append(chunk);
        if (pending_.size() > kMaxLineBytes) {
            // Release the memory as well: a 16 MiB buffer should not stay reserved for the rest
            // of the session because one client misbehaved once.
            std::string().swap(pending_);
            discarding_ = true;
            onOverflow();
        }
        return;
    }

    // Only the new bytes can hold an LF, so the search starts where they begin.
    size_t searchFrom = pending_.size();
    if (discarding_) {
        pending_.append(chunk.substr(firstNewline + 1));
        discarding_ = false;
    } else {
        pending_.append(chunk);
    }

    size_t lineStart = 0;
    size_t newline;
    while ((newline = pending_.find('\n', searchFrom)) != std::string::npos) {
        onLine(std::string_view(pending_).substr(lineStart, newline - lineStart));
        lineStart = newline + 1;
        searchFrom = lineStart;
    }
    pending_.erase(0, lineStart);
}

std::optional<std::string_view> MCPLineFramer::requestText(std::string_view rawLine) {
    if (!isValidUtf8(rawLine)) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimWhitespaceAndNewlines(rawLine);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

}  // namespace orvex::mcp
