#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/gio/DesktopEntryMatch.h"

namespace orvex::CoachApplicationNames {

// An application name as asked for, without surrounding white space and ".,!?", and without
// ".app" anywhere (people write "Safari.app").
std::string cleaned(std::string_view name);

// The name the coach's answers use for an installed application at `path`: the Name of its
// desktop entry when `path` is one, else the file name without its extension, else
// `cleanedName` with its words capitalized.
std::string displayName(const std::string& path, const std::string& cleanedName);

// The desktop entry file of the application called `name` among `entries`: the entry whose Name
// matches (compared as names are everywhere, without regard to case), else whose desktop id does,
// else whose program has that file name. Among equal matches an entry shown in menus wins, then
// the first. The path is one the application launcher action starts.
std::optional<std::string> resolve(const std::vector<gio::DesktopEntry>& entries,
                                   const std::string& name);
// The same over the session's desktop entries.
std::optional<std::string> resolveInstalled(const std::string& name);

}  // namespace orvex::CoachApplicationNames
