#include "mcp/server/MCPOutputWriter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orvex::mcp {

MCPOutputWriter::MCPOutputWriter(int fd) : fd_(fd), queue_("orvex.mcp.stdout") {}

void MCPOutputWriter::write(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    {
        std::lock_guard lock(mutex_);
        queuedBytes_ += line.size();
    }
    queue_.post([this, fd = fd_, line = std::move(line)] {
        writeLine(fd, line);
        {
            std::lock_guard lock(mutex_);
            queuedBytes_ -= line.size();
        }
        drained_.notify_all();
    });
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
    queue_.sync([] {});
}

void MCPOutputWriter::waitForRoom() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return queuedBytes_ <= kMaxQueuedBytes; });
}

std::size_t MCPOutputWriter::queuedBytes() const {
    std::lock_guard lock(mutex_);
    return queuedBytes_;
}

}  // namespace orvex::mcp
