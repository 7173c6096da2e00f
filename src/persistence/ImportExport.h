#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "model/DataStore.h"
#include "persistence/ExportBundle.h"

namespace orvex {

// A file that is neither an export bundle nor a legacy export property list
// (unsupportedFormat), or JSON meant as a bundle that does not decode as one (invalidBundle: the
// message names the first fault where `orvex check` names it, "error at actions[0].id: ...").
class ImportError : public std::runtime_error {
  public:
    enum class Kind { unsupportedFormat, invalidBundle };

    explicit ImportError(Kind kind);
    // An invalidBundle error with the fault at `path` ("actions[0].id"; empty for the whole text).
    ImportError(const std::string& path, const std::string& problem);

    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// What a bundle would bring in, shown before the user agrees to an import. Actions that run code
// are named so that the user sees them before they can run.
struct ImportPreview {
    int64_t shortcuts = 0;
    int64_t actions = 0;
    int64_t launchers = 0;
    int64_t contexts = 0;
    int64_t menus = 0;
    int64_t palettes = 0;
    // (action name, plug-in class), in bundle order.
    std::vector<std::pair<std::string, std::string>> dangerousActions{};
    // References to entities the bundle does not carry, which an import leaves out.
    int64_t referencesLeftOut = 0;

    // "2 shortcuts, 1 palettes" (the noun stays plural), or "Nothing to import"; followed by
    // "; 2 references to things the file does not carry would be left out" when there are any.
    std::string summary() const;

    bool operator==(const ImportPreview&) const = default;
};

// What an import appended, and how many stored shortcuts got their creator note filled in.
struct ImportReport {
    int64_t actionsImported = 0;
    int64_t shortcutsImported = 0;
    int64_t shortcutsUpdated = 0;
    int64_t launchersImported = 0;
    int64_t contextsImported = 0;
    int64_t menusImported = 0;
    int64_t palettesImported = 0;
    // References to entities the bundle did not carry, left out of what was appended.
    int64_t referencesLeftOut = 0;

    int64_t totalImported() const {
        return actionsImported + shortcutsImported + launchersImported + contextsImported +
               menusImported + palettesImported;
    }
    int64_t totalChanged() const { return totalImported() + shortcutsUpdated; }
    // "Imported 2 shortcuts, 1 shortcut notes updated, 3 actions", or "Nothing imported";
    // followed by "; left out 2 references to things the file does not carry" when there are any.
    std::string summary() const;

    bool operator==(const ImportReport&) const = default;
};

// Writes and reads the files users share shortcuts with, and merges them into a document under
// new identifiers, so that an import never overwrites or removes anything already stored.
//
// Every operation is a function of its arguments; the ones that change a store work on a copy
// and replace the store only when the whole merge succeeded, so a failure leaves it as it was.
// A merge fails only when a kind runs out of identifiers (IdentifierSpaceExhausted).
class ImportExport {
  public:
    static constexpr std::string_view fileExtension = "oxex";
    static constexpr std::array<std::string_view, 3> importableExtensions = {"oxex", "nbex",
                                                                             "json"};
    // The largest file an import reads: many times any real collection of shortcuts, and a
    // bound on what a hostile file can make the reader hold.
    static constexpr std::size_t kMaxBundleBytes = 64 * 1024 * 1024;
    // Why a larger file is refused.
    static std::string tooLargeMessage();
    // Plug-in classes whose actions run code of the bundle's author.
    static constexpr std::array<std::string_view, 4> dangerousPluginClasses = {
        "CommandShortcut", "AppleScriptShortcut", "JavaScriptAction", "AIAction"};

    // True when the extension (without the dot, any letter case) is one an import accepts.
    static bool isImportableFileExtension(std::string_view extension);

    // The shortcuts with these identifiers (in store order) and the actions, launchers and
    // contexts they refer to, as a bundle's file bytes.
    static std::string exportShortcuts(const std::vector<EntityID>& ids, const DataStore& store,
                                       WallTime now);
    // The whole document as a bundle's file bytes.
    static std::string exportAll(const DataStore& store, WallTime now);

    // Reads a bundle, or a legacy export property list converted entity by entity (entries that
    // cannot be converted are left out); `now` dates a converted legacy file. Throws
    // ImportError: invalidBundle for JSON meant as a bundle (looksLikeExportBundle) that does not
    // decode, unsupportedFormat for anything else.
    static ExportBundle readBundle(std::string_view data, WallTime now);

    static ImportPreview previewBundle(std::string_view data);
    // One preview for several files; the first that cannot be read ends it with its error.
    static ImportPreview previewBundles(const std::vector<std::string>& files);

    // Reads the file and merges all of it into `store`.
    static ImportReport importBundle(std::string_view data, DataStore& store, WallTime now);
    // Installs the bundle's shortcuts whose names the store does not hold yet, with what they
    // use; for a name already held, fills the stored shortcut's empty creator-note fields.
    static ImportReport installMissingShortcuts(const ExportBundle& bundle, DataStore& store,
                                                bool activateImported, WallTime now);
    // Merges a whole other document into `store`.
    static ImportReport mergeStore(const DataStore& source, DataStore& store, WallTime now);

    // The merge core: appends every entity of `bundle` to `store` under new identifiers and
    // points the appended references at the new copies.
    static ImportReport merge(const ExportBundle& bundle, DataStore& store);
};

}  // namespace orvex
