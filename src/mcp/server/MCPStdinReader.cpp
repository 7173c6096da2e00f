#include "mcp/server/MCPStdinReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPServer.h"

namespace orvex::mcp {

void MCPStdinReader::run() {
    std::vector<char> buffer(kReadSize);
    const auto onLine = [this](std::string_view rawLine) {
        if (const auto text = MCPLineFramer::requestText(rawLine)) {
            server_.handleLine(*text);
        }
    };
    const auto onOverflow = [this] {
        MCPLog::write(
            "⚠️  stdin line exceeds 16777216 bytes without a newline — dropping it.");
        server_.sendParseError("Line exceeds 16777216 bytes");
    };
    while (true) {
        // A client that sends requests without reading the answers gets no more read from it
        // until it has taken most of what waits for it, which bounds the memory it can pin.
        server_.output().waitForRoom();
        const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Input inherited in non-blocking mode: wait until it is readable rather than
                // spinning on the retry.
                pollfd readable{fd_, POLLIN, 0};
                ::poll(&readable, 1, -1);
                continue;
            }
            MCPLog::write(std::string("stdin read failed (") + std::strerror(errno) +
                          "), shutting down.");
            return;
        }
        if (count == 0) {
            MCPLog::write("stdin closed, shutting down.");
            return;
        }
        // The answers to the requests of one read leave in one write, waking the writer once,
        // and so do their log lines, just before the answers: no answer is out before its lines.
        server_.output().hold();
        {
            const MCPLog::HeldLines heldLines;
            framer_.feed(std::string_view(buffer.data(), static_cast<size_t>(count)), onLine,
                         onOverflow);
        }
        server_.output().release();
    }
}

}  // namespace orvex::mcp
