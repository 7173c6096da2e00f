#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace orvex::testing {

// A small X client for tests: a window that takes the keyboard focus and records every key it
// receives, as the focused application of a user would. Its own thread reads the connection.
class X11KeyRecorder {
  public:
    struct Key {
        bool press = true;
        unsigned keycode = 0;
        unsigned state = 0;  // the X modifier mask the key came with
        std::string text;    // what the key types under the current layout, UTF-8
    };

    explicit X11KeyRecorder(const std::string& display);
    ~X11KeyRecorder();

    std::vector<Key> keys() const;
    // The text of the key presses so far.
    std::string text() const;
    // Waits until `done` holds over the recorded keys; the bound is only reached on failure.
    bool waitUntil(const std::function<bool(const std::vector<Key>&)>& done,
                   std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
    bool waitForText(const std::string& expected,
                     std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

  private:
    void run();

    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    int wakeFds_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Key> keys_;
    std::thread thread_;
};

// Whether Shift, Control, Alt or Super is down on the server, as `display` sees it.
bool anyModifierDown(_XDisplay* display);

}  // namespace orvex::testing
