// The import reader: any bytes either become a bundle or throw ImportError; a bundle merges into
// a document, and one read from JSON writes out and reads in again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/DocumentCodec.h"
#include "persistence/ImportExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const ExportBundle bundle = ImportExport::readBundle(text, WallTime{});
        DataStore store;
        store.actions.push_back(Action{.id = 1, .name = "Stored"});
        store.nextIDs.actions = 2;
        const ImportReport report = ImportExport::merge(bundle, store);
        if (report.actionsImported != static_cast<int64_t>(bundle.actions.size()) ||
            store.actions.size() != bundle.actions.size() + 1) {
            std::abort();
        }
        (void)ImportExport::installMissingShortcuts(bundle, store, false, WallTime{});
        const std::string written = encodeExportBundle(bundle);
        if (encodeExportBundle(decodeExportBundle(written)) != written) {
            std::abort();
        }
    } catch (const ImportError&) {
    } catch (const IdentifierSpaceExhausted&) {
    }
    return 0;
}
