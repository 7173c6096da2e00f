#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/DataStore.h"
#include "persistence/LegacyMigrationReport.h"

namespace orvex {

// One item of the earlier application's data that could not be brought over, and why.
struct LegacySkippedItem {
    std::string category{};
    std::string name{};
    std::string reason{};
    std::optional<uint32_t> legacyID{};

    // "category-legacyID-name-reason", with 0 standing for a missing legacy identifier.
    std::string id() const;

    bool operator==(const LegacySkippedItem&) const = default;
};

// The outcome of reading the earlier application's data: the store it gives, what the store
// holds and what had to be left behind.
struct LegacyMigrationDetail {
    DataStore store{};
    LegacyMigrationReport report{};
    std::vector<LegacySkippedItem> skipped{};

    // Derives the report from the store so that the two can never disagree.
    LegacyMigrationDetail(DataStore store, std::vector<LegacySkippedItem> skipped);

    int64_t skippedCount() const { return static_cast<int64_t>(skipped.size()); }
    std::string summary() const { return report.summary(); }
    // The summary, followed by "; N items skipped" when anything was left behind.
    std::string fullSummary() const;
};

}  // namespace orvex
