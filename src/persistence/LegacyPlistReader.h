#pragma once

#include <filesystem>
#include <optional>

#include "base/Clock.h"
#include "base/Paths.h"
#include "persistence/LegacyDataSource.h"

namespace orvex {

// Finds the earlier applications' data and converts it into a document: the classic edition's
// folder "Orvex" in the data home, else Nebo's "Preferences/Nebo" in the config home. Each of
// the six entity files ("Actions.plist"...) holds an array of entities and the kind's next
// identifier ("nextID"); "Preferences.plist" holds the document's preferences. Unreadable files
// contribute nothing; entities that cannot be converted are recorded as skipped. Stateless; any
// thread.
class LegacyPlistReader final : public LegacyDataSource {
  public:
    explicit LegacyPlistReader(Paths paths) : paths_(std::move(paths)) {}

    std::filesystem::path orvexDataDirectory() const { return paths_.channelFolder(); }
    std::filesystem::path legacyDataDirectory() const {
        return paths_.preferencesFolder() / "Nebo";
    }
    std::optional<std::filesystem::path> resolveLegacyDirectory() const;
    // The earlier application was installed here: one of its folders holds one of its files.
    bool hasLegacyInstallation() const;
    // A legacy directory resolves and holds at least one shortcut or action.
    bool hasLegacyData() const;
    // The newest modification time among the legacy files of the resolved directory.
    std::optional<WallTime> legacyDataModificationDate() const;

    // Reads `directory`, or the resolved directory when none is given; an empty document when
    // there is neither.
    LegacyMigrationDetail loadDataStoreWithDetail(
        const std::optional<std::filesystem::path>& directory) const;

    std::optional<std::filesystem::path> legacyDirectory() const override {
        return resolveLegacyDirectory();
    }
    // The entries of "shortcutsarray" in "Shortcuts.plist" plus those of "actionsarray" in
    // "Actions.plist"; a missing or unreadable file counts 0.
    int64_t countLegacyItems(const std::filesystem::path& directory) const override;
    LegacyMigrationDetail loadDataStoreWithDetail() const override {
        return loadDataStoreWithDetail(std::nullopt);
    }

  private:
    Paths paths_;
};

}  // namespace orvex
