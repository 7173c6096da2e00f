#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/RunLoop.h"
#include "platform/StatusIcon.h"

namespace orvex {

class BusConnection;
struct StatusNotifierItemCalls;

// The tray icon of freedesktop desktops: a StatusNotifierItem on the session bus, with its menu
// exported as a com.canonical.dbusmenu object, registered with the desktop's
// StatusNotifierWatcher. Without a watcher on the bus there is no tray: that is said once through
// onNote, and the item registers as soon as a watcher appears (a panel restarted, an extension
// switched on).
//
// Threads: build, show() and destroy it on the main loop. The bus is served by a thread of its
// own; onEntryChosen and onNote are called on the main loop.
class StatusNotifierItem final : public StatusIcon {
  public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

    // `address` is a session bus's address for tests; the session's own bus when absent. Throws
    // BusConnectionError when the bus cannot be reached or the item cannot be served on it.
    StatusNotifierItem(RunLoop& loop, std::string id,
                       const std::optional<std::string>& address = std::nullopt);
    ~StatusNotifierItem() override;

    // Publishes the objects and asks the watcher to show the item.
    void start();
    void show(StatusIconContent content) override;

    // The bus name the item is known by.
    const std::string& busName() const { return busName_; }

    // Whether a tray shows the item, when that changes: the text says what happened.
    std::function<void(const std::string& note)> onNote;

  private:
    friend struct StatusNotifierItemCalls;
    enum class Registration { unknown, registered, noWatcher };

    void registerWithWatcher();
    void noteRegistration(Registration now, const std::string& text);
    void chose(int32_t entryID);

    RunLoop& loop_;
    const std::string id_;
    std::string busName_;
    // Written on the main loop, read on the bus thread.
    mutable std::mutex mutex_;
    StatusIconContent content_;
    uint32_t revision_ = 1;
    // The bus thread's own.
    Registration registration_ = Registration::unknown;
    // Tasks posted to the main loop do nothing once the item is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // Last, so that the bus thread ends before anything it reads goes.
    std::unique_ptr<BusConnection> connection_;
};

}  // namespace orvex
