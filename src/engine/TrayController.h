#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/TrayMenuModel.h"
#include "platform/EventChannel.h"
#include "platform/Notifier.h"
#include "platform/StatusIcon.h"

namespace orvex {

class OXEngine;
class UserDefaults;

// Keeps a status icon showing the tray menu of the engine's document and state, and carries
// out what the user chooses in it: a menu item runs its shortcut or action as a run request, the
// engine starts or stops, the host opens the log or the editor. The menu follows every document
// the engine publishes, every failed run and every log entry (the engine logs its start, stop
// and hotkey trouble).
//
// Threads: the main loop's alone.
class TrayController : public std::enable_shared_from_this<TrayController> {
  public:
    // The preference (a truth value in the user's defaults) that turns on a desktop notification
    // for every failed run; off when absent.
    static constexpr const char* kNotifyFailuresKey = "trayNotifiesFailedRuns";

    struct HostActions {
        std::function<void()> openLog;
        std::function<void()> editShortcuts;
        // Shows a desktop notification; the host keeps the main loop from waiting on it.
        std::function<void(const NotificationRequest&)> notify;
    };

    static std::shared_ptr<TrayController> create(const std::shared_ptr<OXEngine>& engine,
                                                  std::shared_ptr<StatusIcon> icon,
                                                  std::shared_ptr<UserDefaults> defaults,
                                                  HostActions actions);
    ~TrayController();
    TrayController(const TrayController&) = delete;
    TrayController& operator=(const TrayController&) = delete;

    // Builds the menu again from the engine as it stands and shows it.
    void refresh();
    // What the user chose, by the identifier of its menu entry; entries without a command do
    // nothing.
    void choose(int32_t entryID);

  private:
    TrayController(std::weak_ptr<OXEngine> engine, std::shared_ptr<StatusIcon> icon,
                   std::shared_ptr<UserDefaults> defaults, HostActions actions);
    void subscribe(OXEngine& engine);
    void shortcutFailed(const std::string& name, const std::string& message);

    std::weak_ptr<OXEngine> engine_;
    std::shared_ptr<StatusIcon> icon_;
    std::shared_ptr<UserDefaults> defaults_;
    HostActions actions_;
    TrayEngineState state_;
    TrayEntryIDs entryIDs_;
    TrayMenu shown_;
    Subscription documents_;
    Subscription failures_;
    Subscription logEntries_;
};

}  // namespace orvex
