#pragma once

#include <functional>
#include <optional>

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
    // When the stored document was last written, when known.
    std::function<std::optional<WallTime>()> modificationDate{};
    // Writes the whole document; throws on failure, leaving the stored copy as it was.
    std::function<void(const DataStore&)> save{};
};

}  // namespace orvex
