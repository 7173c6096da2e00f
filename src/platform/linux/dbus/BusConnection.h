#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;

namespace orvex {

// A D-Bus connection could not be opened.
class BusConnectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One sd-bus connection served by a thread of its own: the thread dispatches incoming signals and
// replies, and runs the work other threads hand it, since an sd-bus connection must only ever be
// used by one thread at a time. Until the main loop can watch descriptors itself, this thread is
// what turns the bus into events; moving onto the loop means handing fd() and the dispatch step
// to it.
//
// Threads: create and destroy it anywhere; post() is safe from any thread; everything posted and
// every callback registered on the bus runs on the connection's thread.
class BusConnection {
  public:
    enum class Bus { system, session };

    // Connects to `address` when given, else to the given bus of this session. Throws
    // BusConnectionError with the reason when it cannot.
    BusConnection(Bus bus, const std::optional<std::string>& address);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Starts the dispatching thread. Before start() the owner may use bus() from its own thread to
    // ask its first questions and register its matches.
    void start();
    // Runs `work` on the connection's thread.
    void post(std::function<void(sd_bus*)> work);
    // Runs `work` on the connection's thread and waits for it; inline before start() and after
    // the bus went away.
    void run(const std::function<void(sd_bus*)>& work);

    sd_bus* bus() const { return bus_; }
    // Called once, on the connection's thread, when the bus goes away.
    std::function<void()> onDisconnected;

  private:
    void serve();

    sd_bus* bus_ = nullptr;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::vector<std::function<void(sd_bus*)>> pending_;
    bool stopping_ = false;
    // The thread has ended because the bus went away; work then runs on its caller.
    bool finished_ = false;
    std::thread thread_;
};

// The text of a failed sd-bus call: the error's message when it has one, else the errno text.
std::string busErrorText(int result, const void* error);

}  // namespace orvex
