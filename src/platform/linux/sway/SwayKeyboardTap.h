#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/RunLoop.h"
#include "platform/KeyboardTap.h"
#include "platform/linux/sway/SwayKeymap.h"
#include "platform/linux/sway/SwaySequenceMode.h"

namespace orvex::sway {

class SwayIpcConnection;
class ConfigBindingIndex;

// The keyboard tap of a sway session. sway lets no program see keys, but it runs bindings: each
// first stroke the engine publishes becomes a runtime binding (a press binding that does not
// repeat and a release binding, by the symbol of its key, whose command is a "nop" marker), and the
// binding events sway sends for them reach the handler as that stroke's key down and key up. A
// chord that the user's own sway configuration binds is left to it and reported through
// onStrokeUnavailable, once. When sway reloads its configuration (which drops runtime
// bindings) the tap reads the configuration again and binds everything anew.
//
// While a sequence is under way (the engine publishes its continuations) sway waits in a runtime
// mode of the tap's (SwaySequenceMode) whose bindings arrive as key down and key up at once; the
// first stroke's release still arrives from its own binding. The tap leaves the mode when the
// engine publishes no continuations any more: the sequence completed, broke or timed out.
//
// sway has no pass-through: a bound chord never reaches the focused window, whatever the
// handler answers. The tap binds only while installed and enabled, so a disabled tap leaves
// every key to the applications.
//
// Lives on the main thread: create, call and destroy it there. It speaks to sway over two
// connections, one for commands (answered within a bound) and one for events, which the main
// loop watches.
class SwayKeyboardTap final : public KeyboardTap,
                              public std::enable_shared_from_this<SwayKeyboardTap> {
  public:
    // Nothing when sway does not answer at `socketPath`.
    static std::shared_ptr<SwayKeyboardTap> connect(RunLoop& loop, const std::string& socketPath);
    ~SwayKeyboardTap() override;

    bool install(KeyboardTapHandlers handlers) override;
    void remove() override;
    bool isInstalled() const override { return installed_; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return installed_ && enabled_; }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override;
    bool isInputMonitoringPermitted() const override { return true; }

    // The strokes bound in sway at the moment (for tests, which type right after a change).
    const std::set<std::pair<int64_t, uint64_t>>& boundStrokes() const { return bound_; }

  private:
    SwayKeyboardTap(RunLoop& loop, std::string socketPath);
    bool open();
    void readEvents();
    void handleEvent(uint32_t type, const std::string& payload);
    // Binds what should be bound now and unbinds the rest.
    void apply();
    void unbindAll();
    // Sends one batch of commands; the indexes of those sway refused.
    std::vector<size_t> run(const std::vector<std::string>& commands);
    void readConfiguration();
    // sway went away: says so once and looks for it again every few seconds.
    void lost(const std::string& why);
    // The symbol a stroke is bound by; nothing for a key the layout or a PC keyboard lacks.
    std::optional<std::string> symbolOf(const KeyStroke& stroke) const;
    std::vector<std::string> unbindCommands(const std::pair<int64_t, uint64_t>& key) const;
    void reconnect();

    RunLoop& loop_;
    std::string socketPath_;
    std::unique_ptr<SwayIpcConnection> commands_;
    std::unique_ptr<SwayIpcConnection> events_;
    WatchHandle watch_;
    SwayKeymap keymap_;
    SwaySequenceMode sequenceMode_{keymap_};
    std::unique_ptr<ConfigBindingIndex> configBindings_;
    KeyboardTapHandlers handlers_;
    bool installed_ = false;
    bool enabled_ = false;
    SwallowableStrokes published_;
    std::set<std::pair<int64_t, uint64_t>> bound_;
    // Strokes already reported as taken, so that each is reported once.
    std::set<std::pair<int64_t, uint64_t>> reportedTaken_;
    // Why the tap is down, while it looks for sway again.
    std::optional<std::string> down_;
    std::optional<TimerHandle> reconnectTimer_;
};

}  // namespace orvex::sway
