#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace orvex {

// One short connection to the session's sound server (PulseAudio, or PipeWire's pulse server) on
// a main loop of its own, driven by the calling thread. It never starts a server, and waits at
// most a few seconds for the connection and for each answer. Failures throw SoundOutputError
// with `what` in front of the reason. Use it on one thread.
class PulseConnection {
  public:
    // `server` is a server address ("unix:/path"); the session's own server when absent.
    PulseConnection(const std::optional<std::string>& server, const std::string& what);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return context_; }

    // Waits until the operation `op` has ended, then releases it.
    void wait(pa_operation* op);
    // Runs the connection's loop until `done` holds; fails when the server takes longer than an
    // answer may.
    void waitUntil(const std::function<bool()>& done);
    // Runs the connection's loop until `done` holds or `deadline` passes: false at the deadline.
    // For streams, whose data comes at its own pace, so that running out of time is no failure.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::steady_clock::time_point deadline);

    [[noreturn]] void fail(const std::string& reason) const;

    // The default output's and input's names, as the server's settings have them; empty when the
    // server has none.
    struct Defaults {
        std::string sink;
        std::string source;
    };
    Defaults defaults();
    // The default output's name; fails when the server has no output.
    std::string defaultSink();

  private:
    void connect(const std::optional<std::string>& server);
    void release();
    std::string reachFailure() const;

    std::string what_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace orvex
