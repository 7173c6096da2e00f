#pragma once

#include <string>

#include "model/DataStore.h"

namespace orvex::cli {

// A copy of the user's document to edit, from the running orvexd or, when none runs, from the
// document file, with the revision it was at.
struct DocumentCopy {
    DataStore store;
    std::string revision;
    bool fromDaemon = false;
};

// Fails the command with the reason when the document cannot be read.
DocumentCopy readDocumentCopy(const std::string& command, const std::string& dataHome);

// Puts `edited` in place of the document, as one edit: through orvexd when it runs, or on the
// file under the daemon's lock when it does not. Nothing is written, and the answer is false,
// when the document is no longer at `revision` (an agent, a synced copy or another command
// changed it meanwhile). Fails the command with the reason when saving fails.
bool saveDocumentCopy(const std::string& command, const std::string& dataHome,
                      const std::string& revision, const DataStore& edited);

}  // namespace orvex::cli
