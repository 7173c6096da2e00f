#include "HotkeyCommand.h"

#include <cstdlib>
#include <memory>

#include "DaemonClient.h"

namespace orvex::cli {

void addHotkeyCommand(Command& app) {
    auto* command = app.addSubcommand(
        "hotkey", "Hand a hotkey's press to the running orvexd (GNOME's shortcuts run this)");
    command->footer(
        "orvexd adds a GNOME custom keyboard shortcut named \"Orvex hotkey ...\" for each hotkey "
        "of the document, whose command this is; it removes them again as the document changes. "
        "Exits 1 when orvexd holds no such hotkey now.");
    auto dataHome = addDataHomeOption(*command);
    auto keyCode = std::make_shared<uint32_t>(0);
    auto modifiers = std::make_shared<uint64_t>(0);
    command->addOption("KEYCODE", *keyCode, "The hotkey's key code")->required();
    command->addOption("MODIFIERS", *modifiers, "The hotkey's modifier flags")->required();
    command->callback([dataHome, keyCode, modifiers] {
        const nlohmann::json answer =
            askDaemon("hotkey", *dataHome,
                      {{"request", "hotkey"}, {"keyCode", *keyCode}, {"modifiers", *modifiers}});
        if (!answer.value("fired", false)) {
            fail("hotkey", "orvexd holds no hotkey on that key now");
        }
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
