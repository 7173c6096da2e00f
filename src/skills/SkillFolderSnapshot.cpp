/*
 * Holds a skill folder's files in memory and can write them back, each replaced atomically.
 */
#include "skills/SkillFolderSnapshot.h"

#include "base/AtomicFile.h"

namespace orvex {

SkillFolderSnapshot::SkillFolderSnapshot(std::filesystem::path folder)
    : folder_(std::move(folder)) {
    std::error_code error;
    // A missing folder sets `error` and leaves files_ empty, which restore() takes as no folder to
    // bring back.
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        // is_regular_file follows links, hence the separate symlink test.
        if (entry->is_regular_file(error) && !entry->is_symlink(error)) {
            files_.emplace_back(entry->path().filename(), readFile(entry->path()));
        }
    }
}

void SkillFolderSnapshot::restore() const {
    std::error_code error;
    if (files_.empty()) {
        std::filesystem::remove_all(folder_, error);
        return;
    }
    // An uninstall renames the folder away, so it may need making again.
    std::filesystem::create_directories(folder_, error);
    for (const auto& [name, contents] : files_) {
        try {
            writeFileAtomically(folder_ / name, contents);
        } catch (const std::exception&) {
            // The next file may still be written; the caller reports the first failure.
        }
    }
}

}  // namespace orvex
