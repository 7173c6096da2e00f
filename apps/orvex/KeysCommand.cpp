// `orvex keys`: press a key combination or a sequence, get the notation to paste into the
// readable form ("Ctrl+Alt+G", "Super+Space then M").

#include <iostream>
#include <vector>

#include "AuthoringCommands.h"
#include "DaemonClient.h"
#include "authoring/KeyNotation.h"
#include "base/Paths.h"
#include "base/RunLoop.h"
#include "model/KeyCodeMap.h"
#include "platform/KeyEvent.h"
#include "platform/KeyboardTap.h"
#include "platform/PlatformChoice.h"

namespace orvex::cli {
namespace {

// The keyboard tap, when it can see every key: on X11 it takes any stroke it is told of, and the
// whole keyboard while a sequence is under way. Elsewhere the session passes a program only keys it
// bound ahead, which cannot tell what will be pressed; the command then says so.
std::shared_ptr<KeyboardTap> wholeKeyboardTap(const ConnectedPlatform& connected) {
    for (const ServiceStatus& service : connected.services) {
        if (service.service != "keyboard tap") {
            continue;
        }
        if (service.unavailableReason) {
            fail("keys", "the keyboard cannot be read here: " + *service.unavailableReason +
                             (service.remedy ? " (" + *service.remedy + ")" : ""));
        }
        if (service.mechanism.find("X11") == std::string::npos) {
            fail("keys", "this session (" + service.mechanism +
                             ") lets orvex see only keys bound ahead, not any key you press; "
                             "write the keys by hand (docs/readable-form.md) or use an X11 "
                             "session");
        }
    }
    if (!connected.platform.keyboardTap) {
        fail("keys", "this desktop has no keyboard tap");
    }
    return connected.platform.keyboardTap;
}

// Every key with every set of Ctrl, Alt, Shift and Super: the tap takes each as it is pressed.
std::shared_ptr<const std::vector<KeyStroke>> everyStroke() {
    constexpr uint64_t modifiers[] = {kModifierControl, kModifierOption, kModifierShift,
                                      kModifierCommand};
    auto strokes = std::make_shared<std::vector<KeyStroke>>();
    for (int64_t code = 0; code <= 0x7F; ++code) {
        if (modifierFlagOfKey(code) != 0) {
            continue;
        }
        for (unsigned set = 0; set < 16; ++set) {
            uint64_t flags = 0;
            for (unsigned bit = 0; bit < 4; ++bit) {
                flags |= (set & (1u << bit)) ? modifiers[bit] : 0;
            }
            strokes->push_back({code, flags});
        }
    }
    return strokes;
}

}  // namespace

void addKeysCommand(Command& app) {
    auto* command = app.addSubcommand(
        "keys",
        "Press a key combination or a sequence and print how to write it in the readable "
        "form (an X11 session)");
    command->footer("Example: orvex keys   (then press Ctrl+Alt+G; prints Ctrl+Alt+G)");
    auto pause = std::make_shared<double>(1.5);
    command->addOption("--pause", *pause, "Seconds without a key that end the sequence")
        ->range(0.1, 60.0);
    command->callback([pause] {
        RunLoop loop;
        ConnectedPlatform connected;
        try {
            connected = connectPlatform(kAutomaticPlatform, loop,
                                        PlatformSettings{Paths::fromEnvironment()});
        } catch (const std::exception& error) {
            fail("keys", error.what());
        }
        const std::shared_ptr<KeyboardTap> tap = wholeKeyboardTap(connected);
        readable::KeyNotation keys;
        SwallowableStrokes everyKey;
        everyKey.firstStrokes = everyStroke();
        TimerHandle ending;
        KeyboardTapHandlers handlers;
        handlers.onKeyEvent = [&](const KeyEvent& event) {
            if (event.type == KeyEventType::keyDown && !event.isAutorepeat &&
                modifierFlagOfKey(event.keyCode) == 0) {
                keys.strokes.push_back({event.keyCode, event.flags & KeyFlags::modifierMask});
                // The keyboard stays with this command for the keys of a sequence.
                everyKey.continuations = {KeyStroke{-1, 0}};
                tap->publishSwallowableStrokes(everyKey);
                ending.cancel();
                ending = loop.asyncAfter(
                    std::chrono::duration_cast<Duration>(std::chrono::duration<double>(*pause)),
                    [&loop] { loop.stop(); });
            }
            return true;  // the keys are for this command, not for the window in front
        };
        bool toldHeld = false;
        handlers.onStrokeUnavailable = [&toldHeld](const KeyStroke& stroke) {
            if (!toldHeld) {
                toldHeld = true;
                std::cerr << "Another program holds "
                          << KeyCodeMap::chordText(stroke.keyCode, stroke.modifiers)
                          << " (orvexd's hotkeys among others): pressing a combination it holds "
                             "acts there, and shows nothing here.\n";
            }
        };
        handlers.onSessionChanged = [](const std::optional<std::string>& lost) {
            if (lost) {
                fail("keys", *lost);
            }
        };
        if (!tap->install(handlers)) {
            fail("keys", "the desktop refused to let orvex read the keyboard");
        }
        tap->publishSwallowableStrokes(everyKey);
        std::cerr << "Press the keys; a pause of " << *pause << " s ends them.\n";
        loop.run();
        tap->remove();
        std::cout << readable::keyNotationText(keys) << "\n";
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
