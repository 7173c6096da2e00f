/*
 * Leaves the question to gio::DesktopEntries and returns its answer unchanged.
 */
#include "platform/linux/InstalledApplications.h"

#include "platform/linux/gio/DesktopEntries.h"

namespace orvex {

bool isApplicationInstalled(const std::string& name) {
    return gio::DesktopEntries::isInstalled(name);
}

}  // namespace orvex
