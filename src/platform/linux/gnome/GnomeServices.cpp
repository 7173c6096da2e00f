#include "platform/linux/gnome/GnomeServices.h"

#include <filesystem>
#include <system_error>

#include "platform/linux/gnome/GnomeShortcutTap.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex::gnome {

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
            if (std::filesystem::is_regular_file(candidate, error)) {
                return candidate.string();
            }
        }
    }
    return "orvex";
}

GnomeKeyboardTap connectGnomeKeyboardTap(RunLoop& loop, const Paths& paths) {
    const std::string mechanism = "GNOME custom keyboard shortcuts (press only)";
    std::string why;
    if (auto tap = GnomeShortcutTap::connect(loop, companionOrvexProgram(),
                                             paths.applicationSupport().string(), why)) {
        return {tap, {"keyboard tap", mechanism}};
    }
    return {unavailableKeyboardTap(why),
            {"keyboard tap", mechanism, why, std::nullopt,
             "install GNOME's settings daemon and dconf (packages gnome-settings-daemon and "
             "dconf-gsettings-backend) and restart orvexd"}};
}

}  // namespace orvex::gnome
