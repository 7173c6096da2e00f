#pragma once

#include <string>
#include <vector>

namespace orvex {

// What a reload of the stored document found, so that whoever asked for it is told the truth:
// a file that does not decode is set aside and the document in memory stays.
struct DocumentReload {
    enum class Result {
        adopted,           // the stored document replaced the one in memory
        unchanged,         // the stored document is the one in memory
        keptUnsavedEdits,  // edits here won; the stored version is kept as a conflict copy
        nothingStored,     // there is no stored document: the one in memory stays
        unreadable,        // the stored file could not be read or decoded: the one in memory stays
    };
    Result result = Result::unchanged;
    // What the storage reported meanwhile (a file set aside, and where), each also in the
    // activity log.
    std::vector<std::string> notices{};
};

}  // namespace orvex
