/*
 * Builds the text forms of a skipped item and of a migration's outcome, and fills in the outcome's
 * report from the store it takes over.
 */
#include "persistence/LegacyMigrationDetail.h"

#include <utility>

namespace orvex {

std::string LegacySkippedItem::id() const {
    return category + "-" + std::to_string(legacyID.value_or(0)) + "-" + name + "-" + reason;
}

LegacyMigrationDetail::LegacyMigrationDetail(DataStore store,
                                             std::vector<LegacySkippedItem> skipped)
    : store(std::move(store)), skipped(std::move(skipped)) {
    // `this->` is essential: plain `store` names the parameter, which has already been moved from,
    // so the counts would not describe the stored data.
    report = LegacyMigrationReport::from(this->store);
}

std::string LegacyMigrationDetail::fullSummary() const {
    std::string text = summary();
    if (!skipped.empty()) {
        text += "; " + std::to_string(skipped.size()) + (skipped.size() == 1 ? " item" : " items") +
                " skipped";
    }
    return text;
}

}  // namespace orvex
