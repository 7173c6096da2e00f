/*
 * Hands out the address of one static table that pairs the build string with the desktop's entry
 * points, listed in the order of the struct's members.
 */
#include "platform/linux/module/LinuxDesktopModule.h"

#include "platform/linux/InstalledApplications.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SecretServiceStore.h"

extern "C" __attribute__((visibility("default"))) const orvex::LinuxDesktopModule*
orvex_linux_desktop_module() {
    static const orvex::LinuxDesktopModule module{
        orvex::LinuxDesktopModule::kInterface,
        &orvex::connectLinuxPlatform,
        &orvex::makeSecretStore,
        &orvex::isApplicationInstalled,
    };
    return &module;
}
