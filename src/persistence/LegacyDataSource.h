#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "persistence/LegacyMigrationDetail.h"

namespace orvex {

// The earlier application's data, as the start-up load needs to see it: where it is, how much
// of it there is, and the store it converts to.
class LegacyDataSource {
  public:
    virtual ~LegacyDataSource() = default;

    // The folder holding the earlier application's data, or none when there is none.
    virtual std::optional<std::filesystem::path> legacyDirectory() const = 0;
    // How many items of legacy data the folder holds.
    virtual int64_t countLegacyItems(const std::filesystem::path& directory) const = 0;
    // Reads and converts the legacy data found at its usual place.
    virtual LegacyMigrationDetail loadDataStoreWithDetail() const = 0;
};

// A source that never finds legacy data, for installations without a reader of it.
class NoLegacyData final : public LegacyDataSource {
  public:
    std::optional<std::filesystem::path> legacyDirectory() const override { return std::nullopt; }
    int64_t countLegacyItems(const std::filesystem::path&) const override { return 0; }
    LegacyMigrationDetail loadDataStoreWithDetail() const override {
        return LegacyMigrationDetail(DataStore(), {});
    }
};

}  // namespace orvex
