#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"

namespace orvex::mcp {

// One end of a local stream connection, closed when the object goes. Blocking reads and writes
// are bounded by the time-outs set on the socket, so no peer can hold a thread for longer.
// A socket belongs to one thread at a time.
class UnixSocket {
  public:
    UnixSocket() = default;
    explicit UnixSocket(int fd) : fd_(fd) {}
    ~UnixSocket();
    UnixSocket(UnixSocket&& other) noexcept : fd_(other.release()) {}
    UnixSocket& operator=(UnixSocket&& other) noexcept;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    // A new, unconnected stream socket; nothing when the system has none to give.
    static std::optional<UnixSocket> create();
    // Longest path a socket address holds, terminator excluded.
    static std::size_t maxPathLength();

    bool connect(const std::filesystem::path& path);
    // Receive and send time-outs; zero means none.
    void setTimeouts(Duration timeout);
    void setBlocking(bool blocking);

    // Writes every byte, never raising SIGPIPE; false when the peer went away or a time-out hit.
    bool writeAll(std::string_view bytes);
    void shutdownWrite();
    // Reads until the peer closes its sending side, an error or a time-out.
    std::string readToEnd();
    // Reads in chunks until one holds a line feed or the peer closes, and keeps the bytes
    // before the first line feed. More than `limit` of them sets `tooLong`.
    struct Line {
        std::string bytes;
        bool tooLong = false;
    };
    Line readLine(std::size_t limit);
    // One read of at most `limit` bytes; empty on a closed connection, an error or a time-out.
    std::string readOnce(std::size_t limit);

    // The user id of the connected peer, as the kernel recorded it at connect time.
    std::optional<uid_t> peerUserID() const;

    int fd() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace orvex::mcp
