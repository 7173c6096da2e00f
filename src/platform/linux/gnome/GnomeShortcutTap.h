#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/RunLoop.h"
#include "platform/KeyStrokeHandOff.h"
#include "platform/KeyboardTap.h"
#include "platform/linux/sway/SwayKeymap.h"

namespace orvex::gnome {

// The keyboard tap of a GNOME session. GNOME Shell lets no program see keys or register global
// shortcuts (before the GlobalShortcuts portal of GNOME 48), but the user's custom keyboard
// shortcuts run commands: each first stroke the engine publishes becomes one of them, named so
// that GNOME Settings shows it as Orvex's, whose command is `orvex hotkey`, which hands the stroke
// back to this daemon (handOff). The tap adds and removes only shortcuts whose settings path is
// Orvex's (GnomeCustomShortcuts.h), removes those an earlier run left behind, and removes its own
// when it is removed, disabled or destroyed.
//
// GNOME runs a shortcut on the press alone: each stroke reaches the handler as its key down and
// key up at once, so holds, releases and key sequences cannot be told apart here. The settings
// daemon swallows the stroke. It does not say when another shortcut holds the same chord.
//
// Lives on the main thread.
class GnomeShortcutTap final : public KeyboardTap, public KeyStrokeHandOff {
  public:
    // Nothing, with why in `why`, when GNOME's custom shortcut schema is not installed or
    // GSettings keeps nothing it is given (no dconf: the settings daemon would never see them).
    // `orvexProgram` and `dataHome` make the shortcuts' command.
    static std::shared_ptr<GnomeShortcutTap> connect(RunLoop& loop, std::string orvexProgram,
                                                     std::string dataHome, std::string& why);
    ~GnomeShortcutTap() override;

    bool install(KeyboardTapHandlers handlers) override;
    void remove() override;
    bool isInstalled() const override { return installed_; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return installed_ && enabled_; }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override;
    bool isInputMonitoringPermitted() const override { return true; }
    std::optional<std::string> pressOnlyReason() const override {
        return "GNOME runs custom keyboard shortcuts on the press alone";
    }

    bool handOff(const KeyStroke& stroke) override;

    // The strokes that have a shortcut of Orvex's now (for tests).
    std::set<std::pair<int64_t, uint64_t>> registeredStrokes() const;

  private:
    struct Settings;
    GnomeShortcutTap(RunLoop& loop, std::unique_ptr<Settings> settings, std::string orvexProgram,
                     std::string dataHome);
    // Writes the shortcuts that should be there now and removes the rest of Orvex's.
    void apply();

    RunLoop& loop_;
    std::unique_ptr<Settings> settings_;
    std::string orvexProgram_;
    std::string dataHome_;
    sway::SwayKeymap keymap_;
    KeyboardTapHandlers handlers_;
    bool installed_ = false;
    bool enabled_ = false;
    SwallowableStrokes published_;
    // The strokes that have a shortcut, by its settings path.
    std::map<std::string, KeyStroke> registered_;
};

}  // namespace orvex::gnome
