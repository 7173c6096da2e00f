#pragma once

#include <string>
#include <string_view>

#include "base/ThreadQueue.h"

namespace orvex::mcp {

// Writes protocol lines to one file descriptor from a serial queue ("orvex.mcp.stdout"), so
// that responses finishing on different threads never interleave and no caller ever blocks on
// a slow reader at the other end of the pipe. write() and flush() are safe from any thread.
class MCPOutputWriter {
  public:
    explicit MCPOutputWriter(int fd);

    // Appends LF and queues the bytes; returns at once.
    void write(std::string_view text);
    // Returns once every line queued before the call has been written (or abandoned).
    void flush();

    int fd() const { return fd_; }

  private:
    int fd_;
    SerialQueue queue_;
};

}  // namespace orvex::mcp
