#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "persistence/ExportBundle.h"
#include "persistence/LegacyMigrationCollector.h"

namespace orvex {

// Reads the earlier application's export file: a property list whose top level is a dictionary
// of "exportedactions", "exportedshortcuts", "exportedlaunchers", "exportedcontexts",
// "exportedmenus" and "exportedpalettes" arrays, each of which may be missing. Each entry is
// converted by LegacyEntityReaders; entries that cannot be converted are left out and recorded
// in `collector` when one is given, and `skippedPaths` then receives, for each recorded item,
// the entry it came from ("exportedlaunchers[2]"). The bundle is dated `now`. Nothing when the
// bytes are not such a property list.
std::optional<ExportBundle> readLegacyExportFile(std::string_view data, WallTime now,
                                                 LegacyMigrationCollector* collector = nullptr,
                                                 std::vector<std::string>* skippedPaths = nullptr);

}  // namespace orvex
