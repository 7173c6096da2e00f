#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/RunLoop.h"
#include "platform/KeyboardTap.h"
#include "platform/linux/sway/SwayKeymap.h"

struct sd_bus;
struct sd_bus_slot;

namespace orvex::gnome {

// The keyboard tap of a desktop whose portal has GlobalShortcuts (GNOME 48 and later): one portal
// session for the daemon's life, and each first stroke the engine publishes bound in it as a
// shortcut whose id names the stroke. The desktop shows its own dialog for the binding, where the
// user may accept, change or refuse the chords; a chord it did not bind, or a binding the user
// cancelled or the desktop denied, is reported through onStrokeUnavailable, with why. Activated
// reaches the handler as the stroke's key down and key up at once: the tap takes presses only, as
// GNOME's custom shortcuts do, so that the engine treats both GNOME paths alike.
//
// Lives on the main thread; the bus is watched by the main loop.
class PortalShortcutTap final : public KeyboardTap,
                                public std::enable_shared_from_this<PortalShortcutTap> {
  public:
    // Nothing, with why in `why`, when no portal on the session bus has GlobalShortcuts or it
    // refuses a session (cancelled or denied); the caller then falls back to custom shortcuts.
    // Waits up to `answerBound` for the session.
    static std::shared_ptr<PortalShortcutTap> connect(
        RunLoop& loop, std::string& why,
        std::chrono::milliseconds answerBound = std::chrono::seconds(10));
    ~PortalShortcutTap() override;

    bool install(KeyboardTapHandlers handlers) override;
    void remove() override;
    bool isInstalled() const override { return installed_; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return installed_ && enabled_; }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override;
    bool isInputMonitoringPermitted() const override { return true; }
    std::optional<std::string> pressOnlyReason() const override {
        return "Orvex takes only the press of the desktop's global shortcuts";
    }
    std::optional<std::string> whyStrokeUnavailable(const KeyStroke& stroke) const override;

    // The strokes the portal has bound at the moment (for tests).
    std::set<std::pair<int64_t, uint64_t>> registeredStrokes() const;

  private:
    explicit PortalShortcutTap(RunLoop& loop) : loop_(loop) {}
    bool open(std::string& why, std::chrono::milliseconds answerBound);
    // Asks the portal to bind what should be bound now; its answer arrives on the loop.
    void apply();
    void dispatch();
    friend struct PortalShortcutSignals;
    void activated(const std::string& session, const std::string& id);
    void bindAnswered(uint32_t code, const std::set<std::string>& bound);

    RunLoop& loop_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* activatedSlot_ = nullptr;
    sd_bus_slot* bindSlot_ = nullptr;
    WatchHandle watch_;
    std::string session_;
    unsigned tokens_ = 0;
    sway::SwayKeymap keymap_;
    KeyboardTapHandlers handlers_;
    bool installed_ = false;
    bool enabled_ = false;
    SwallowableStrokes published_;
    // The strokes of the binding asked for last, by shortcut id, and those the portal bound.
    std::map<std::string, KeyStroke> asked_;
    std::map<std::string, KeyStroke> registered_;
    // Strokes already reported as not bound, each with why, so that each is reported once.
    std::map<std::pair<int64_t, uint64_t>, std::string> reportedUnbound_;
};

}  // namespace orvex::gnome
