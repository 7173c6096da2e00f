#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/RunLoop.h"
#include "platform/KeyboardTap.h"
#include "platform/linux/sway/SwayKeymap.h"

struct sd_bus;
struct sd_bus_slot;

namespace orvex::kde {

// The keyboard tap of a KDE Plasma session. KWin lets no program see keys, but its global shortcut
// service (org.kde.kglobalaccel, inside KWin) runs shortcuts: each first stroke the engine
// publishes becomes an action of the component "orvex" with that stroke as its only shortcut, and
// the service's pressed and released signals for it reach the handler as the stroke's key down and
// key up. A chord another component (KWin, an application) already holds is refused by the
// service; it is reported through onStrokeUnavailable, once. When the service goes away the tap
// says so and registers everything again when it is back.
//
// The service swallows a shortcut's key: a registered chord never reaches the focused window,
// whatever the handler answers. The tap registers only while installed and enabled, so a disabled
// tap leaves every key to the applications.
//
// Lives on the main thread: create, call and destroy it there; the bus is watched by the main
// loop.
class KGlobalAccelTap final : public KeyboardTap,
                              public std::enable_shared_from_this<KGlobalAccelTap> {
  public:
    // Nothing when the session bus cannot be reached or no global shortcut service answers there.
    static std::shared_ptr<KGlobalAccelTap> connect(RunLoop& loop);
    ~KGlobalAccelTap() override;

    bool install(KeyboardTapHandlers handlers) override;
    void remove() override;
    bool isInstalled() const override { return installed_; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return installed_ && enabled_; }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override;
    bool isInputMonitoringPermitted() const override { return true; }

    // The strokes registered with the service at the moment (for tests).
    std::set<std::pair<int64_t, uint64_t>> registeredStrokes() const;

  private:
    explicit KGlobalAccelTap(RunLoop& loop);
    bool open();
    // Registers what should be registered now and removes the rest.
    void apply();
    // Removes the action from the service; false when the service did not answer.
    bool unregisterAction(const std::string& action);
    // Registers the action with `qtKey` as its shortcut; false when another component holds it.
    bool registerAction(const std::string& action, int32_t qtKey);
    void unregisterAll();
    // Removes the actions an earlier run left with the service (it ended without removing them):
    // they would hold their chords against this run's.
    void removeLeftovers();
    // Dispatches what the bus has read, until nothing is left.
    void dispatch();
    // The service's signals, read off the bus.
    void shortcutSignal(const std::string& member, const std::string& action);
    void ownerChanged(bool present);
    friend struct KGlobalAccelSignals;
    void serviceChanged(bool present);

    RunLoop& loop_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* shortcutSlot_ = nullptr;
    sd_bus_slot* ownerSlot_ = nullptr;
    WatchHandle watch_;
    sway::SwayKeymap keymap_;
    KeyboardTapHandlers handlers_;
    bool installed_ = false;
    bool enabled_ = false;
    bool serviceUp_ = true;
    bool dispatchPosted_ = false;
    SwallowableStrokes published_;
    // The registered actions by name, with their strokes.
    std::map<std::string, KeyStroke> registered_;
    // Strokes already reported as taken, so that each is reported once.
    std::set<std::pair<int64_t, uint64_t>> reportedTaken_;
};

}  // namespace orvex::kde
