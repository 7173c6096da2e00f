#include "mcp/server/MCPOutputWriter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orvex::mcp {

MCPOutputWriter::MCPOutputWriter(int fd)
    : fd_(fd),
      writer_("orvex.mcp.stdout", [fd](std::string_view batch) { writeLine(fd, batch); }) {}

void MCPOutputWriter::write(std::string_view text) {
    writer_.append(text, /*andNewline=*/true);
}

void MCPOutputWriter::writeLine(int fd, std::string_view line) {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                // Output inherited in non-blocking mode: wait for room instead of spinning.
                pollfd writable{fd, POLLOUT, 0};
                ::poll(&writable, 1, -1);
                continue;
            }
            // A client that closed its end cannot be told anything; the server keeps serving
            // until its input ends.
            return;
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
}

void MCPOutputWriter::flush() {
    writer_.flush();
}

void MCPOutputWriter::waitForRoom() {
    writer_.waitUntilPendingAtMost(kMaxQueuedBytes);
}

std::size_t MCPOutputWriter::queuedBytes() const {
    return writer_.pendingBytes();
}

void MCPOutputWriter::hold() {
    writer_.hold();
}

void MCPOutputWriter::release() {
    writer_.release();
}

}  // namespace orvex::mcp
