#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "model/DataStore.h"

namespace orvex {

// How the engine reads and writes the user's document. The host fills it from the persistence
// library; every member may be left empty, and the engine then keeps the document in memory
// only. All members are called on the main thread.
struct DocumentStorage {
    // The document at construction (the start-up load with its migrations). Never fails: it
    // returns a new document when there is nothing to read. Empty: a new document.
    std::function<DataStore()> loadAtStart{};
    // The stored document as it is now, or none when it cannot be read; for reloads after a
    // remote change.
    std::function<std::optional<DataStore>()> load{};
    // Writes the whole document; throws on failure, leaving the stored copy as it was.
    std::function<void(const DataStore&)> save{};
    // Brings the local copy in step with a document accepted from the synced folder.
    std::function<void(const DataStore&)> keepLocalCopy{};
    // Keeps a version of the document that lost a conflict where the user can find it, and
    // says where; throws when it cannot be written.
    std::function<std::filesystem::path(const DataStore&)> keepConflictCopy{};
    // What happened to the stored files that the user should be told of, each said once.
    std::function<std::vector<std::string>()> takeNotices{};
};

}  // namespace orvex
