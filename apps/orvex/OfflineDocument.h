#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/Paths.h"
#include "model/DataStore.h"

namespace orvex::cli {

// The user's document while no orvexd serves the data home: `orvex import` and `export` work on
// the file themselves, the way the daemon would. The daemon is the document's one writer while
// it runs, so these are only for when nothing answers on its control socket.

// Lends the document to `edit` under the daemon's instance lock (`holder` names this command to
// a daemon refused meanwhile) and saves it atomically when `edit` answers "changed" true. The
// answer adds "document" and "notices" as importWithoutDaemon's does. When the save fails
// (other than by SyncWithheldError, which leaves the local copy changed), `onSaveFailed` runs,
// still under the lock, so that files written beside the document can be put back; the error
// then passes on. Throws InstanceLockError when the lock is held, and what `edit` throws, with
// nothing saved.
nlohmann::json editWithoutDaemon(const Paths& paths, const std::string& holder,
                                 const std::function<nlohmann::json(DataStore&)>& edit,
                                 const std::function<void()>& onSaveFailed = {});

// Merges the bundle text `bundle` into the document and saves it atomically, answering as the
// daemon's import request does. It holds the daemon's own instance lock from before it reads
// until after it writes, so a daemon started meanwhile refuses to start instead of loading the
// older document and saving over the import later. Plain-text credentials go to the secret
// store, as the daemon's import sends them. The answer adds "document", the file written, and
// "notices", what the user should hear of the files (one set aside because it did not decode).
// Throws InstanceLockError when the lock is held (a daemon started since the caller looked),
// ImportError for a bad bundle, SyncWithheldError when only the local copy took the import, and
// the file system's or the store's error when saving fails, with nothing imported (reading may
// still have repaired or migrated the files, as a daemon's start would).
nlohmann::json importWithoutDaemon(const Paths& paths, std::string_view bundle);

// Refuses to write the starter document over the user's own.
class DocumentExistsError : public std::runtime_error {
public:
    explicit DocumentExistsError(const std::filesystem::path& file)
        : std::runtime_error("there is already a document at " + file.string() +
                             "; nothing was written"),
          file_(file) {}
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// Saves `text`, a whole document, as the document file (where the daemon would read it) under
// the daemon's instance lock, and answers the file written. Throws DocumentExistsError when a
// document file is there already, whatever it holds, InstanceLockError when the lock is held,
// and the decoder's or the file system's error with nothing written.
std::filesystem::path writeStarterWithoutDaemon(const Paths& paths, std::string_view text);

// The document as the daemon would read it. Throws std::runtime_error when there is none.
DataStore readWithoutDaemon(const Paths& paths);

}  // namespace orvex::cli
