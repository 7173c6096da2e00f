#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/RunLoop.h"
#include "platform/KeyboardTap.h"
#include "platform/linux/x11/X11SentKeys.h"

namespace orvex::x11 {

class X11TapSession;

// The keyboard tap of an X session. It uses a connection of its own, owned by a dedicated X
// thread (X11TapSession); key events, refused grabs and the loss of the server reach the handlers
// on the main loop, and the engine's answers go back to the X thread. The engine's own keys
// (entered in `sentKeys` by the input synthesizer) reach applications and fire nothing, while
// keys that other programs send through XTest (xdotool, remote desktops) count as the user's.
//
// When the server goes away the tap stays installed but down: it says so once through
// onSessionChanged and tries the display again every `reconnectInterval` on the loop's clock,
// taking up the published strokes and its enabled state when a server answers. A tap made by
// awaitServer() starts down the same way, for a daemon that starts before its X server.
//
// Lives on the main thread: create, call and destroy it there.
class X11KeyboardTap final : public KeyboardTap,
                             public std::enable_shared_from_this<X11KeyboardTap> {
  public:
    static constexpr Duration reconnectInterval = std::chrono::seconds(3);

    // Nothing when no X server answers at `display` or it lacks XInput 2.2.
    static std::shared_ptr<X11KeyboardTap> connect(RunLoop& loop, std::string display,
                                                   std::shared_ptr<X11SentKeys> sentKeys);
    // A tap for a display whose server does not answer yet: it tries every `reconnectInterval`
    // and comes up when one does. Installed meanwhile, it tells the handlers it is down.
    static std::shared_ptr<X11KeyboardTap> awaitServer(RunLoop& loop, std::string display,
                                                       std::shared_ptr<X11SentKeys> sentKeys);
    ~X11KeyboardTap() override;

    bool install(KeyboardTapHandlers handlers) override;
    void remove() override;
    bool isInstalled() const override { return installed_; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return installed_ && enabled_; }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override;
    bool isInputMonitoringPermitted() const override { return true; }

    // Whether a server answers at the moment.
    bool isConnected() const { return session_ != nullptr; }
    // Waits until the server has the grabs asked for so far (for tests and benchmarks, which
    // type right after a change).
    void sync();

  private:
    X11KeyboardTap(RunLoop& loop, std::string display, std::shared_ptr<X11SentKeys> sentKeys);
    std::unique_ptr<X11TapSession> openSession();
    void deliver(uint64_t id, const KeyEvent& event);
    void sessionLost();
    void retryEvery(std::string why);
    void reconnect();
    void pushState();

    RunLoop& loop_;
    std::string display_;
    std::shared_ptr<X11SentKeys> sentKeys_;
    KeyboardTapHandlers handlers_;
    bool installed_ = false;
    bool enabled_ = false;
    SwallowableStrokes published_;
    std::optional<TimerHandle> reconnectTimer_;
    // Why the tap is down, while it waits for a server.
    std::optional<std::string> down_;
    std::unique_ptr<X11TapSession> session_;
};

}  // namespace orvex::x11
