#pragma once

#include <functional>
#include <string_view>

namespace orvex::mcp {

// The MCP server's operator log. Standard output belongs to the protocol, so every line goes to
// standard error as "[HH:mm:ss.SSS] message", each in one write so that lines from different
// threads never interleave. A thread may hold its lines for a while (the reader does, for the
// requests of one read) and then write them together in one write. Safe from any thread.
class MCPLog {
  public:
    using Sink = std::function<void(std::string_view message)>;

    static void write(std::string_view message);
    // For lines the server composes only of its own words and numbers: nothing from outside is
    // in them, so they skip the redaction and escaping that write() gives every other line.
    static void writeOwn(std::string_view message);
    // Sends messages (without the time stamp) to `sink` instead of standard error; an empty sink
    // restores standard error. For tests.
    static void setSink(Sink sink);

    // While one of these lives, the lines the constructing thread logs wait in a buffer of that
    // thread, and leave in one write when it ends or at flushHeld(). Lines written through a
    // sink are never held.
    class HeldLines {
      public:
        HeldLines();
        ~HeldLines();
        HeldLines(const HeldLines&) = delete;
        HeldLines& operator=(const HeldLines&) = delete;
    };
    // Writes the lines this thread holds now; it goes on holding the ones logged later. Called
    // before the thread hands work to another thread whose lines must come after its own, and
    // before it may wait for long.
    static void flushHeld();
};

}  // namespace orvex::mcp
