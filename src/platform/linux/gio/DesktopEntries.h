#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/gio/DesktopEntryMatch.h"

namespace orvex::gio {

// A launch or an open that GIO refused; the message is GIO's reason.
class LaunchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The session's desktop entries and default handlers, through GIO. GIO keeps its index of the
// XDG data folders current by itself, so every call sees entries installed since the last one.
// Safe from any thread.
namespace DesktopEntries {

std::vector<DesktopEntry> all();
// The entry with this desktop id (with or without ".desktop"), or in this .desktop file.
std::optional<DesktopEntry> find(const std::string& idOrFile);
// Whether the application a document names this way (ApplicationIdentity) is installed: a
// desktop entry answers to the name, or it names a program file that runs, directly or on PATH.
bool isInstalled(const std::string& name);

// Starts the entry's program, handing `arguments` over as the files or addresses its Exec line
// accepts. The new process is not a child of this one, so nothing here has to reap it. Returns its
// process id, or 0 when the entry starts over D-Bus without a process of ours. Throws LaunchError.
int32_t launch(const DesktopEntry& entry, const std::vector<std::string>& arguments);
// Starts the program at `path` with `arguments`, detached in the same way. Throws LaunchError.
int32_t spawn(const std::string& path, const std::vector<std::string>& arguments);
// Opens an address, or a file given by its path, with the user's default handler. Throws
// LaunchError.
void openWithDefaultHandler(const std::string& urlOrPath);

}  // namespace DesktopEntries
}  // namespace orvex::gio
