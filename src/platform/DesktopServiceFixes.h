#pragma once

namespace orvex::desktop_fixes {

// What a user does on this system to bring up a desktop service that is missing. Every text that
// reports one of these services missing ends with the same advice.

// The accessibility bus, which reads and presses the interface elements of other applications.
inline constexpr const char* kAccessibilityBus =
    "Turn on the desktop's assistive technologies so that the AT-SPI accessibility bus runs (the "
    "at-spi2-core package; on GNOME: gsettings set org.gnome.desktop.interface "
    "toolkit-accessibility true), then log in again.";

// The input service, which types, presses keys and clicks as the user would.
inline constexpr const char* kInputService =
    "Run Orvex in an X11 session whose DISPLAY it can open and whose X server offers the XTEST "
    "extension.";

}  // namespace orvex::desktop_fixes
