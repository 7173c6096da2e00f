#pragma once

#include <filesystem>

#include "platform/linux/module/LinuxDesktopModule.h"

namespace orvex {

// The program side of the Linux desktop's modules. A program that links this loader instead of
// orvex_platform_linux gets the same connectLinuxPlatform and makeSecretStore, which load the
// desktop's module on their first call; until then none of the desktop's libraries is mapped.

// Where a program finds a module of its own: in "lib/orvex" beside the folder of the executable
// ("/usr/bin/orvex" -> "/usr/lib/orvex/"; the build tree keeps the same shape). Found from the
// executable alone, never from the working folder or the environment, which whoever starts the
// program controls.
std::filesystem::path linuxModuleBeside(const std::filesystem::path& executable,
                                        const std::filesystem::path& file);

// Load the module at `path` and check that it is of this build. They throw
// PlatformUnavailableError saying why it cannot be used. A loaded module stays for the life of
// the process: GLib and GTK cannot be unloaded.
const LinuxDesktopModule& loadLinuxDesktopModule(const std::filesystem::path& path);
const LinuxSessionModule& loadLinuxSessionModule(const std::filesystem::path& path);

// The running program's desktop module, loaded on the first call. Throws as above; a later call
// tries again. Safe from any thread.
const LinuxDesktopModule& linuxDesktopModule();

// Whether other applications' interfaces can be read here: a display, and an accessibility bus
// that answers. Without a display nothing is loaded to say no; with one, only the small session
// module is.
bool linuxAccessibilityTrusted();

}  // namespace orvex
