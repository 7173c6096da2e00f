/*
 * Turns bridge packs into JSON text and back, and merges a pack's entities into an existing
 * document. Reading goes from bytes to a parsed JSON value to bridgePackFromJson. Installing works
 * on a copy of the document: actions, contexts and launchers are appended under fresh identifiers,
 * each step yielding a map from old to new, and the appended shortcuts are then rewritten through
 * those maps. The copy replaces the document as the last change.
 */
#include "persistence/BridgePackIO.h"

#include <sys/random.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/JsonInput.h"
#include "base/UntrustedFile.h"
#include "model/DocumentCodec.h"

namespace orvex {
namespace {

using IDMap = std::unordered_map<EntityID, EntityID>;

// Hands out identifiers from the source that no action, launcher, context or shortcut of the
// store or of this install uses: one set for all four kinds.
class IdentifierDraw {
  public:
    // Only the receiving store's identifiers are reserved. Those of the pack need no entry,
    // because every incoming entity is given a new one.
    IdentifierDraw(const DataStore& store, const BridgePackIO::IdentifierSource& source)
        : source_(source) {
        addAll(store.actions);
        addAll(store.launchers);
        addAll(store.contexts);
        addAll(store.shortcuts);
    }

    // Suppose 10000 is taken and the source yields 42, 10000, 10001: the first is too low, the
    // second is used, and 10001 is returned and reserved. The loop has no limit, so the source
    // must eventually yield a free value.
    EntityID next() {
        EntityID id = source_();
        while (id < BridgePackIO::kFirstRandomIdentifier || used_.contains(id)) {
            id = source_();
        }
        used_.insert(id);
        return id;
    }

  private:
    template <class Entity>
    void addAll(const std::vector<Entity>& entities) {
        for (const Entity& entity : entities) {
            used_.insert(entity.id);
        }
    }

    // Held by reference, so the source has to outlive this object.
    const BridgePackIO::IdentifierSource& source_;
    std::unordered_set<EntityID> used_;
};

// Two incoming entities that share identifier 5 are both stored, say as 10001 and 10002, while the
// map sends 5 to 10001.
template <class Entity>
IDMap appendAll(const std::vector<Entity>& incoming, std::vector<Entity>& stored,
                IdentifierDraw& draw) {
    IDMap map;
    for (const Entity& entity : incoming) {
        Entity copy = entity;
        copy.id = draw.next();
        // A pack holding one identifier twice resolves references to the first, as every
        // search of a document does.
        map.emplace(entity.id, copy.id);
        stored.push_back(std::move(copy));
    }
    return map;
}

template <class Reference>
void remapAll(std::vector<Reference>& references, const IDMap& map) {
    for (Reference& reference : references) {
        if (const auto found = map.find(reference.id); found != map.end()) {
            reference.id = found->second;
        }
    }
}

}  // namespace

std::string BridgePackIO::InstallReport::summary() const {
    return packName + " v" + packVersion + ": " + std::to_string(shortcutsInstalled) +
           " shortcuts, " + std::to_string(actionsInstalled) + " actions, " +
           std::to_string(triggersInstalled) + " triggers installed.";
}

// dump throws when a string in the pack is not valid UTF-8.
std::string BridgePackIO::exportPack(const BridgePack& pack) {
    // The default object type keeps its keys sorted, so the text comes out sorted too.
    return bridgePackToJson(pack).dump(2) + "\n";
}

BridgePack BridgePackIO::load(std::string_view data) {
    const nlohmann::json value = parseOutsideJson(data);
    if (value.is_discarded()) {
        throw DocumentDecodingError("", "not valid JSON");
    }
    return bridgePackFromJson(value);
}

BridgePack BridgePackIO::loadFile(const std::filesystem::path& file) {
    // The temporary holding the file's bytes lives until the full expression ends, so the view
    // stays valid while load parses it.
    return load(std::string_view(readUntrustedFile(file, kMaxPackBytes)));
}

BridgePackIO::InstallReport BridgePackIO::install(const BridgePack& pack, DataStore& store) {
    return install(pack, store, randomIdentifier);
}

BridgePackIO::InstallReport BridgePackIO::install(const BridgePack& pack, DataStore& store,
                                                  const IdentifierSource& source) {
    IdentifierDraw draw(store, source);
    const DataStore& incoming = pack.dataStore;
    // Built on a copy, so that a random source that fails half-way leaves the store whole.
    DataStore installed = store;
    const IDMap actions = appendAll(incoming.actions, installed.actions, draw);
    const IDMap contexts = appendAll(incoming.contexts, installed.contexts, draw);
    const IDMap launchers = appendAll(incoming.launchers, installed.launchers, draw);
    appendAll(incoming.shortcuts, installed.shortcuts, draw);
    // `store` is still unchanged here, so its size is the index of the first appended shortcut:
    // with 3 stored and 2 incoming, only 3 and 4 are remapped, and the user's own shortcuts keep
    // their references.
    for (size_t index = store.shortcuts.size(); index < installed.shortcuts.size(); ++index) {
        Shortcut& shortcut = installed.shortcuts[index];
        remapAll(shortcut.actions, actions);
        remapAll(shortcut.launchers, launchers);
        remapAll(shortcut.contexts, contexts);
    }
    store = std::move(installed);
    // Every incoming entity was appended, duplicates included, so the pack's sizes are the
    // installed counts. Launchers are reported as triggers.
    return InstallReport{
        .packName = pack.manifest.name,
        .packVersion = pack.manifest.version,
        .shortcutsInstalled = static_cast<int64_t>(incoming.shortcuts.size()),
        .actionsInstalled = static_cast<int64_t>(incoming.actions.size()),
        .triggersInstalled = static_cast<int64_t>(incoming.launchers.size()),
        .contextsInstalled = static_cast<int64_t>(incoming.contexts.size()),
    };
}

EntityID BridgePackIO::randomIdentifier() {
    for (;;) {
        EntityID value = 0;
        const ssize_t got = ::getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) {
            // Values below the first are drawn again, which keeps the rest uniform.
            if (value >= kFirstRandomIdentifier) {
                return value;
            }
        } else if (got < 0 && errno != EINTR) {
            // An interrupted call or a short read does not get here; the loop starts over with a
            // zeroed value.
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
    }
}

}  // namespace orvex
