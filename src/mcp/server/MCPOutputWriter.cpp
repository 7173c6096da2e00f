#include "mcp/server/MCPOutputWriter.h"

#include <unistd.h>

#include <cerrno>

namespace orvex::mcp {

MCPOutputWriter::MCPOutputWriter(int fd) : fd_(fd), queue_("orvex.mcp.stdout") {}

void MCPOutputWriter::write(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    queue_.post([fd = fd_, line = std::move(line)] {
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t written = ::write(fd, rest.data(), rest.size());
            if (written < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                // A client that closed its end cannot be told anything; the server keeps
                // serving until its input ends.
                return;
            }
            rest.remove_prefix(static_cast<size_t>(written));
        }
    });
}

void MCPOutputWriter::flush() {
    queue_.sync([] {});
}

}  // namespace orvex::mcp
