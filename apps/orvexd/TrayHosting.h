#pragma once

#include <memory>
#include <string>

#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "platform/Platform.h"

namespace orvex {

class Executor;
class OXEngine;
class TrayController;

// The daemon's tray icon, on desktops whose session bus has a tray (a StatusNotifierWatcher):
// the engine's state and the user's menus, "Open log" (`orvex log -f`) and "Edit shortcuts"
// (`orvex edit`), each in the user's terminal. The simulated desktop has no tray. Lives on the
// main thread, and goes before the loop does.
class TrayHosting {
  public:
    // `dataHome` is the data home the daemon was given, which the commands it opens are given
    // too; empty for the default one. Notifications are posted on `worker`, as the notification
    // server may take its time.
    TrayHosting(RunLoop& loop, const std::shared_ptr<OXEngine>& engine, const Platform& platform,
                std::string dataHome, Executor& worker, const Logger& log);
    ~TrayHosting();
    TrayHosting(const TrayHosting&) = delete;
    TrayHosting& operator=(const TrayHosting&) = delete;

  private:
    std::shared_ptr<TrayController> controller_;
};

}  // namespace orvex
