#include "DocumentBanner.h"

#include <cstdlib>
#include <filesystem>

#include "model/DataStore.h"
#include "persistence/DataPersistence.h"

namespace orvex {

std::vector<std::string> documentBanner(const DataPersistence& persistence,
                                        const DataStore& store) {
    std::vector<std::string> lines;
    const auto file = persistence.dataDirectory() / DataPersistence::kDataStoreFileName;
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        lines.push_back("Document: " + file.string() + " (" +
                        std::to_string(store.shortcuts.size()) + " shortcuts, " +
                        std::to_string(store.launchers.size()) + " launchers)");
    } else {
        lines.push_back("No document yet: write one at " + file.string() +
                        " (`orvex init` writes a starter document there and says what to try; "
                        "`orvex check` tests one you write), then run `orvex reload`");
    }
    if (const char* cloud = std::getenv("ORVEX_CLOUD_DIR"); !cloud || !*cloud) {
        lines.push_back(
            "No synced folder: set ORVEX_CLOUD_DIR to a synced folder to keep the document there");
    }
    return lines;
}

}  // namespace orvex
