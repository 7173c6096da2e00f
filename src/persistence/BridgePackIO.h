#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "model/DataStore.h"
#include "persistence/BridgePack.h"

namespace orvex {

// Writes bridge packs, reads them back and installs their shortcuts, actions, launchers and
// contexts into a document. Every operation is a function of its arguments.
class BridgePackIO {
  public:
    // What an install appended.
    struct InstallReport {
        std::string packName{};
        std::string packVersion{};
        int64_t shortcutsInstalled = 0;
        int64_t actionsInstalled = 0;
        int64_t triggersInstalled = 0;
        int64_t contextsInstalled = 0;

        // "Name v1.0: 2 shortcuts, 3 actions, 1 triggers installed." (contexts are not named).
        std::string summary() const;

        bool operator==(const InstallReport&) const = default;
    };

    // Draws a candidate identifier; install keeps drawing until one is free.
    using IdentifierSource = std::function<EntityID()>;

    // The largest pack file load reads: packs come from other people, and a real one is a few
    // hundred kilobytes.
    static constexpr std::size_t kMaxPackBytes = 32 << 20;
    // Installed entities get identifiers from here up, clear of the small ones that documents
    // count up from.
    static constexpr EntityID kFirstRandomIdentifier = 10000;

    // The pack file's bytes: JSON, pretty-printed with sorted keys.
    static std::string exportPack(const BridgePack& pack);

    // Decodes a pack file; a read or decoding error is thrown (DocumentDecodingError for text
    // that is not a pack, FileError for a file that cannot be read, is a symbolic link, is not a
    // regular file or is larger than kMaxPackBytes).
    static BridgePack load(std::string_view data);
    static BridgePack loadFile(const std::filesystem::path& file);

    // Appends the pack's actions, contexts, launchers and shortcuts to `store`, each under a new
    // identifier drawn at random from 10000 up and never used by any stored or installed action,
    // launcher, context or shortcut, and points the installed shortcuts' references at the
    // installed copies. Menus, palettes and the store's counters are left alone.
    static InstallReport install(const BridgePack& pack, DataStore& store);
    // The same with identifiers drawn from `source` (tests).
    static InstallReport install(const BridgePack& pack, DataStore& store,
                                 const IdentifierSource& source);

    // The system's secure random source, uniform over 10000 to the largest identifier.
    static EntityID randomIdentifier();
};

}  // namespace orvex
