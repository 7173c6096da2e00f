// The earlier application's export files: any bytes either read as a property list or not, and
// whatever converts merges into a document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/ImportExport.h"
#include "persistence/LegacyExportFile.h"
#include "persistence/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto value = parsePropertyList(bytes)) {
        (void)value->toAnyCodable();
    }
    LegacyMigrationCollector collector;
    if (const auto bundle = readLegacyExportFile(bytes, WallTime{}, &collector)) {
        DataStore store;
        try {
            (void)ImportExport::merge(*bundle, store);
        } catch (const IdentifierSpaceExhausted&) {
            std::abort();  // an empty store has every identifier free
        }
        for (const LegacySkippedItem& item : collector.skipped) {
            if (item.id().empty()) {
                std::abort();
            }
        }
    }
    return 0;
}
