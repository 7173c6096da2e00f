/*
 * Chooses the implementation behind each service of a GNOME session and pairs it with its status
 * line. The four connect functions share one pattern: they call an implementation's own connect,
 * which gives back null and a reason in `why` when it cannot work, and then fall back to the
 * unavailable service built with that same reason. The keyboard tap alone has two implementations
 * to try before that fallback, and its second one needs the path that companionOrvexProgram works
 * out. A failed connection is therefore reported through the returned status, not by an error.
 */
#include "platform/linux/gnome/GnomeServices.h"

#include <filesystem>
#include <system_error>

#include "platform/linux/atspi/AtspiWorkspace.h"
#include "platform/linux/gnome/GnomeShortcutTap.h"
#include "platform/linux/gnome/MutterRemoteDesktopInput.h"
#include "platform/linux/gnome/PortalScreenshot.h"
#include "platform/linux/gnome/PortalShortcutTap.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex::gnome {

// Follows /proc/self/exe to the running binary and looks around it. For /usr/bin/orvexd the first
// candidate is /usr/bin/orvex; for /build/orvexd/orvexd the second is /build/orvex/orvex. If the
// link cannot be read or neither candidate is a file, the bare name is returned.
std::string companionOrvexProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        if (self.filename() == "orvex") {
            return self.string();
        }
        // An installed package keeps both in one folder; the build tree in folders of their own.
        for (const std::filesystem::path& candidate :
             {self.parent_path() / "orvex", self.parent_path().parent_path() / "orvex" / "orvex"}) {
            // Asking for a regular file, not mere existence, matters: next to the binary `orvex`
            // could be a folder, which could not be run as a command.
            if (std::filesystem::is_regular_file(candidate, error)) {
                return candidate.string();
            }
        }
    }
    return "orvex";
}

GnomeService<KeyboardTap> connectGnomeKeyboardTap(RunLoop& loop, const Paths& paths) {
    std::string why;
    // The portal is the desktop's own door for global shortcuts; older GNOME has none.
    if (auto tap = PortalShortcutTap::connect(loop, why)) {
        return {tap, {"keyboard tap", "GlobalShortcuts portal (press only)"}};
    }
    const std::string mechanism = "GNOME custom keyboard shortcuts (press only)";
    // Both attempts write to the same `why`. GnomeShortcutTap sets it whenever it returns null, so
    // the status below explains the custom shortcuts' failure, not the portal's.
    if (auto tap = GnomeShortcutTap::connect(loop, companionOrvexProgram(),
                                             paths.applicationSupport().string(), why)) {
        return {tap, {"keyboard tap", mechanism}};
    }
    return {unavailableKeyboardTap(why),
            {"keyboard tap", mechanism, why, std::nullopt,
             "install GNOME's settings daemon and dconf (packages gnome-settings-daemon and "
             "dconf-gsettings-backend) and restart orvexd"}};
}

GnomeService<InputSynthesizer> connectGnomeInput() {
    const std::string mechanism = "Mutter remote desktop";
    std::string why;
    if (auto input = MutterRemoteDesktopInput::connect(why)) {
        return {input, {"input", mechanism}};
    }
    return {unavailableInputSynthesizer(why),
            {"input", mechanism, why, std::nullopt,
             "start orvexd inside the GNOME session, where Mutter's remote desktop service answers "
             "on the session bus"}};
}

GnomeService<ScreenCapture> connectGnomeScreenCapture() {
    const std::string mechanism = "Screenshot portal";
    std::string why;
    if (auto capture = PortalScreenshot::connect(why)) {
        return {capture, {"screen capture", mechanism}};
    }
    return {unavailableScreenCapture(why),
            {"screen capture", mechanism, why, std::nullopt,
             "install GNOME's desktop portal (packages xdg-desktop-portal and "
             "xdg-desktop-portal-gnome) and restart orvexd"}};
}

GnomeService<Workspace> connectGnomeWorkspace(RunLoop& loop,
                                              std::shared_ptr<GlibLoopThread> glibThread) {
    const std::string mechanism = "AT-SPI window activation";
    std::string why;
    // `glibThread` is given away here, so it must not be used further down, even when the
    // connection fails.
    if (auto workspace = AtspiWorkspace::connect(loop, std::move(glibThread), why)) {
        return {workspace, {"workspace", mechanism}};
    }
    return {unavailableWorkspace(why),
            {"workspace", mechanism, why, std::nullopt,
             "start orvexd inside the GNOME session, where the accessibility bus answers"}};
}

}  // namespace orvex::gnome
