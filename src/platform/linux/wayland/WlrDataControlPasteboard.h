#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Pasteboard.h"

namespace orvex::wayland {

// The clipboard through the data-control protocol (wlr-data-control), which reads and sets the
// selection without a window or the keyboard focus, and tells every change of it; wlroots
// compositors (sway) offer it to every program, KWin to those whose desktop entry lists it. A
// thread of its own keeps the Wayland connection: it follows the selection's offers (and so the
// change count and the types), and hands out the text while this process holds the selection.
// Readers read the transfer's pipe on their own thread, so that reading what this process offers
// cannot wait on itself. The primary selection is left alone.
//
// Safe from any thread. When the compositor goes away, requests fail with PasteboardError.
class WlrDataControlPasteboard final : public Pasteboard {
  public:
    // Nothing, with why, when no compositor answers at `display` (empty: $WAYLAND_DISPLAY) or it
    // offers no clipboard control; `whenWithheld`, if given, is the why of the latter.
    static std::shared_ptr<WlrDataControlPasteboard> connect(const std::string& display,
                                                             std::string& why,
                                                             const std::string& whenWithheld = {});
    ~WlrDataControlPasteboard() override;

    std::optional<std::string> readString() const override;
    void writeString(const std::string& text) override;
    int64_t changeCount() const override { return changeCount_.load(); }
    std::vector<std::string> availableTypes() const override;

  private:
    struct Session;
    WlrDataControlPasteboard();
    void run();
    // Runs `task` on the connection's thread and waits for it; false when the thread has ended.
    bool onThread(const std::function<void()>& task) const;

    std::unique_ptr<Session> session_;
    std::thread thread_;
    int wake_ = -1;
    mutable std::mutex tasksMutex_;
    mutable std::deque<std::function<void()>> tasks_;
    std::atomic<bool> running_{true};
    std::atomic<int64_t> changeCount_{0};
    mutable std::mutex typesMutex_;
    std::vector<std::string> types_;

    friend struct SessionListeners;
};

}  // namespace orvex::wayland
