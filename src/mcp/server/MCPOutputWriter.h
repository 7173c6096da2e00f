#pragma once

#include <cstddef>
#include <string_view>

#include "base/BatchingWriter.h"

namespace orvex::mcp {

// Writes protocol lines to one file descriptor from a writer thread of its own
// ("orvex.mcp.stdout"), so that responses finishing on different threads never interleave and no
// caller ever blocks on a slow reader at the other end of the pipe; answers that are ready
// together leave in one write. The bytes queued are counted, so that the input
// side can stop taking requests while a client does not read its answers. write(), flush() and
// waitForRoom() are safe from any thread.
class MCPOutputWriter {
  public:
    explicit MCPOutputWriter(int fd);

    // Appends LF and queues the bytes; returns at once.
    void write(std::string_view text);
    // Returns once every line queued before the call has been written (or abandoned).
    void flush();
    // Returns once no more than kMaxQueuedBytes wait to be written.
    void waitForRoom();
    std::size_t queuedBytes() const;
    // The answers written between hold() and release() leave together, in one write; a flush
    // still writes them at once. For the reader, around the requests of one read.
    void hold();
    void release();

    static constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

    int fd() const { return fd_; }

  private:
    static void writeLine(int fd, std::string_view line);

    int fd_;
    BatchingWriter writer_;
};

}  // namespace orvex::mcp
