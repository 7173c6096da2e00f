#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Pasteboard.h"

namespace orvex::x11 {

class X11ClipboardOwner;

// The CLIPBOARD selection of an X session. A dedicated X thread with a connection of its own
// (X11EventThread) owns the selection and serves other clients' requests, large texts in INCR
// pieces, so owning the clipboard never blocks the caller's loop. Reads wait for the owner at
// most `readTimeout`. The change count follows XFixes selection notifications. A lost server is
// reconnected on the next call; a write that finds none throws. Safe from any thread.
class X11Pasteboard final : public Pasteboard {
  public:
    static constexpr std::chrono::milliseconds defaultReadTimeout{1000};
    // Texts above this many bytes travel in INCR pieces of this size.
    static constexpr size_t incrChunkSize = 256 * 1024;

    // Nothing when no X server answers (nullptr names $DISPLAY) or it lacks XFixes.
    static std::shared_ptr<X11Pasteboard> connect(
        const char* displayName, std::chrono::milliseconds readTimeout = defaultReadTimeout);
    // A clipboard for a display whose server does not answer yet: empty, and writes fail, until
    // a call finds one.
    static std::shared_ptr<X11Pasteboard> awaitServer(
        std::string displayName, std::chrono::milliseconds readTimeout = defaultReadTimeout);
    ~X11Pasteboard() override;

    std::optional<std::string> readString() const override;
    void writeString(const std::string& text) override;
    int64_t changeCount() const override;
    std::vector<std::string> availableTypes() const override;

  private:
    X11Pasteboard(std::string displayName, std::chrono::milliseconds readTimeout,
                  std::shared_ptr<X11ClipboardOwner> owner);
    // The live connection, reconnecting when the server went away; nullptr when none answers.
    std::shared_ptr<X11ClipboardOwner> session() const;

    std::string displayName_;
    std::chrono::milliseconds readTimeout_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<X11ClipboardOwner> owner_;
    // Counts survive reconnections: each new connection adds to what the old ones counted.
    mutable int64_t countBefore_ = 0;
};

}  // namespace orvex::x11
