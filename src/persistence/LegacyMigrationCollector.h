#pragma once

#include <vector>

#include "persistence/LegacyMigrationDetail.h"

namespace orvex {

// The items of the earlier application's data that one load could not bring over, in the order
// they were met.
class LegacyMigrationCollector {
  public:
    std::vector<LegacySkippedItem> skipped{};

    void skip(LegacySkippedItem item) { skipped.push_back(std::move(item)); }
};

}  // namespace orvex
