// The bridge pack reader: any bytes either become a pack, which writes out and reads in again
// unchanged and installs into a document with every identifier distinct, or throw
// DocumentDecodingError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "model/DocumentCodec.h"
#include "persistence/BridgePackIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const BridgePack pack = BridgePackIO::load(text);
        const std::string written = BridgePackIO::exportPack(pack);
        if (BridgePackIO::exportPack(BridgePackIO::load(written)) != written) {
            std::abort();
        }
        DataStore store;
        store.actions.push_back(Action{.id = 10000, .name = "Stored"});
        // A counting source keeps the fuzzer's runs repeatable.
        EntityID next = 9990;
        const auto report = BridgePackIO::install(pack, store, [&] { return next++; });
        std::unordered_set<EntityID> ids;
        size_t count = 0;
        const auto collect = [&](const auto& entities) {
            for (const auto& entity : entities) {
                ids.insert(entity.id);
                ++count;
            }
        };
        collect(store.actions);
        collect(store.launchers);
        collect(store.contexts);
        collect(store.shortcuts);
        if (ids.size() != count ||
            report.actionsInstalled != static_cast<int64_t>(pack.dataStore.actions.size())) {
            std::abort();
        }
    } catch (const DocumentDecodingError&) {
    }
    return 0;
}
