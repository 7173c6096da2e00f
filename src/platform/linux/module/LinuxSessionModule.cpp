/*
 * Exports a static table with the build string and a lambda that gives the accessibility check the
 * parameterless signature the table needs.
 */
#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/module/LinuxDesktopModule.h"

extern "C" __attribute__((visibility("default"))) const orvex::LinuxSessionModule*
orvex_linux_session_module() {
    static const orvex::LinuxSessionModule module{
        orvex::LinuxSessionModule::kInterface,
        [] { return orvex::accessibilityBusProblem(); },
    };
    return &module;
}
