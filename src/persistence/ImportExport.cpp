/*
 * Builds export files from a document and brings bundles into one. Reading tries the current
 * bundle format first and then the legacy one, so the rest of the code deals with ExportBundle
 * alone. Imports, document merges and the installation of missing shortcuts each prepare such a
 * bundle and pass it to merge, which changes the target document and reports the outcome. A
 * preview runs the same merge against a throwaway document, so its count of dropped references
 * comes from the same rules as a real import.
 */
#include "persistence/ImportExport.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "base/JsonInput.h"
#include "model/DocumentCodec.h"
#include "persistence/LegacyExportFile.h"

namespace orvex {
namespace {

// Joins "N noun" phrases for the counts above zero.
std::string joinPhrases(const std::vector<std::pair<int64_t, const char*>>& counts) {
    // Each noun brings its own leading space. Counts of 2 " shortcuts", 0 " actions" and 3 "
    // triggers" give "2 shortcuts, 3 triggers"; with no count above zero the text stays empty,
    // which the summaries test for.
    std::string text;
    for (const auto& [count, noun] : counts) {
        if (count >= 1) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + noun;
        }
    }
    return text;
}

// "2 references to things the file does not carry", for the references an import leaves out.
std::string referencesNotCarried(int64_t count) {
    return std::to_string(count) + (count == 1 ? " reference" : " references") +
           " to things the file does not carry";
}

// The class name must match exactly, including case. previewBundle uses the answer to list the
// action for the user, not to refuse the file.
bool isDangerous(std::string_view pluginClass) {
    const auto& classes = ImportExport::dangerousPluginClasses;
    return std::find(classes.begin(), classes.end(), pluginClass) != classes.end();
}

// The key a shortcut's name is matched by: without surrounding white space, lower-cased in
// Unicode so that "ÉTÉ" and "été" are the same name.
std::string nameKey(const std::string& name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    // Both ends are offsets in UTF-16 units, but they move by whole code points so that a
    // surrogate pair is never split. For "  Été " the offsets go from 0 and 6 to 2 and 5, and the
    // key is "été". A name of white space alone ends with start equal to end and gives an empty
    // key.
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    std::string key;
    // The root locale keeps the key independent of the user's language; under Turkish rules, for
    // instance, "I" would not become "i". Lower-casing works on a temporary substring.
    text.tempSubStringBetween(start, end).toLower(icu::Locale::getRoot()).toUTF8String(key);
    return key;
}

// The entities of `from` (in their order) whose identifiers are in `ids`.
template <class Entity>
std::vector<Entity> referenced(const std::vector<Entity>& from, const std::set<EntityID>& ids) {
    std::vector<Entity> picked;
    std::copy_if(from.begin(), from.end(), std::back_inserter(picked),
                 [&](const Entity& entity) { return ids.contains(entity.id); });
    return picked;
}

// A bundle of `shortcuts` with the actions, launchers and contexts they refer to, picked from
// the given collections.
ExportBundle bundleOfShortcuts(std::vector<Shortcut> shortcuts, const std::vector<Action>& actions,
                               const std::vector<Launcher>& launchers,
                               const std::vector<Context>& contexts, WallTime now) {
    // Sets make an entity shared by several shortcuts appear once in the bundle. Only the
    // shortcuts' own references are followed, and an identifier without a matching entity adds
    // nothing while the reference itself stays in the shortcut. Menus and palettes remain empty.
    std::set<EntityID> actionIDs, launcherIDs, contextIDs;
    for (const Shortcut& shortcut : shortcuts) {
        for (const auto& reference : shortcut.actions) {
            actionIDs.insert(reference.id);
        }
        for (const auto& reference : shortcut.launchers) {
            launcherIDs.insert(reference.id);
        }
        for (const auto& reference : shortcut.contexts) {
            contextIDs.insert(reference.id);
        }
    }
    ExportBundle bundle;
    bundle.exportDate = now;
    bundle.actions = referenced(actions, actionIDs);
    bundle.launchers = referenced(launchers, launcherIDs);
    bundle.contexts = referenced(contexts, contextIDs);
    // Moved only now, since the loop above still had to read the shortcuts.
    bundle.shortcuts = std::move(shortcuts);
    return bundle;
}

}  // namespace

ImportError::ImportError(Kind kind)
    : std::runtime_error(
          "The file is not a recognized Orvex export format (neither JSON nor legacy plist)."),
      kind_(kind) {}

// With the path "actions[2].name" the message reads "... with an error at actions[2].name: ...";
// an empty path drops the " at " part.
ImportError::ImportError(const std::string& path, const std::string& problem)
    : std::runtime_error("The file is an Orvex export bundle with an error" +
                         (path.empty() ? std::string() : " at " + path) + ": " + problem),
      kind_(Kind::invalidBundle) {}

std::string ImportPreview::summary() const {
    const std::string text = joinPhrases({{shortcuts, " shortcuts"},
                                          {actions, " actions"},
                                          {launchers, " triggers"},
                                          {contexts, " contexts"},
                                          {menus, " menus"},
                                          {palettes, " palettes"}});
    const std::string summary = text.empty() ? "Nothing to import" : text;
    // The note on references is added even to "Nothing to import", so a file whose counts are all
    // zero can still report them.
    return referencesLeftOut >= 1
               ? summary + "; " + referencesNotCarried(referencesLeftOut) + " would be left out"
               : summary;
}

std::string ImportReport::summary() const {
    const std::string text = joinPhrases({{shortcutsImported, " shortcuts"},
                                          {shortcutsUpdated, " shortcut notes updated"},
                                          {actionsImported, " actions"},
                                          {launchersImported, " triggers"},
                                          {contextsImported, " contexts"},
                                          {menusImported, " menus"},
                                          {palettesImported, " palettes"}});
    const std::string summary = text.empty() ? "Nothing imported" : "Imported " + text;
    return referencesLeftOut >= 1
               ? summary + "; left out " + referencesNotCarried(referencesLeftOut)
               : summary;
}

std::string ImportExport::tooLargeMessage() {
    // The shift divides by 1,048,576 and drops any remainder, so the limit should be a whole
    // number of MiB for the message to be exact; 5,242,880 bytes would read as 5.
    return "The file is larger than " + std::to_string(kMaxBundleBytes >> 20) +
           " MiB, more than an import reads.";
}

bool ImportExport::isImportableFileExtension(std::string_view extension) {
    std::string lower(extension);
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 can be where char is signed. The comparison is exact
    // afterwards, so an entry of importableExtensions must be in lower case to match.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(importableExtensions.begin(), importableExtensions.end(), lower) !=
           importableExtensions.end();
}

std::string ImportExport::exportShortcuts(const std::vector<EntityID>& ids, const DataStore& store,
                                          WallTime now) {
    // The set makes repeated identifiers count once. The shortcuts come out in the document's
    // order, not in that of `ids`, and identifiers the document does not have are passed over.
    const std::set<EntityID> wanted(ids.begin(), ids.end());
    return encodeExportBundle(bundleOfShortcuts(referenced(store.shortcuts, wanted), store.actions,
                                                store.launchers, store.contexts, now));
}

std::string ImportExport::exportAll(const DataStore& store, WallTime now) {
    // The version is not named here, so it keeps its default, kCurrentVersion.
    return encodeExportBundle(ExportBundle{.exportDate = now,
                                           .actions = store.actions,
                                           .shortcuts = store.shortcuts,
                                           .launchers = store.launchers,
                                           .contexts = store.contexts,
                                           .menus = store.menus,
                                           .palettes = store.palettes});
}

ExportBundle ImportExport::readBundle(std::string_view data, WallTime now) {
    // The error object ends with its catch block, so a copy is kept for the report further down.
    // It is set whenever control gets past the try block by this handler, which is why it can be
    // dereferenced without a test.
    std::optional<DocumentDecodingError> bundleFault;
    try {
        return decodeExportBundle(data);
    } catch (const DocumentDecodingError& error) {
        // Not a bundle; the earlier application's export format is the other one accepted.
        bundleFault = error;
    }
    if (auto legacy = readLegacyExportFile(data, now)) {
        return std::move(*legacy);
    }
    // A bundle with one wrong value is reported as that, not as a format of unknown kind.
    if (looksLikeExportBundle(parseOutsideJson(data))) {
        throw ImportError(bundleFault->path(), bundleFault->problem());
    }
    // Text that is not JSON ends here as well: its parse result is no object, so
    // looksLikeExportBundle says no.
    throw ImportError(ImportError::Kind::unsupportedFormat);
}

ImportPreview ImportExport::previewBundle(std::string_view data) {
    // A fixed time will do, because the bundle is dropped at the end and only counts, action names
    // and plugin classes are taken from it.
    const ExportBundle bundle = readBundle(data, WallTime{});
    ImportPreview preview{.shortcuts = static_cast<int64_t>(bundle.shortcuts.size()),
                          .actions = static_cast<int64_t>(bundle.actions.size()),
                          .launchers = static_cast<int64_t>(bundle.launchers.size()),
                          .contexts = static_cast<int64_t>(bundle.contexts.size()),
                          .menus = static_cast<int64_t>(bundle.menus.size()),
                          .palettes = static_cast<int64_t>(bundle.palettes.size())};
    for (const Action& action : bundle.actions) {
        if (isDangerous(action.pluginClass)) {
            preview.dangerousActions.emplace_back(action.name, action.pluginClass);
        }
    }
    // The merge itself decides what is left out; merged into an empty document it says how much.
    DataStore empty;
    preview.referencesLeftOut = merge(bundle, empty).referencesLeftOut;
    return preview;
}

// The strings are the contents of the files, not their paths. Each is previewed against its own
// empty document, so references are counted file by file, and an ImportError from one of them ends
// the whole preview without a total.
ImportPreview ImportExport::previewBundles(const std::vector<std::string>& files) {
    ImportPreview total;
    for (const std::string& file : files) {
        ImportPreview one = previewBundle(file);
        total.shortcuts += one.shortcuts;
        total.actions += one.actions;
        total.launchers += one.launchers;
        total.contexts += one.contexts;
        total.menus += one.menus;
        total.palettes += one.palettes;
        total.referencesLeftOut += one.referencesLeftOut;
        std::move(one.dangerousActions.begin(), one.dangerousActions.end(),
                  std::back_inserter(total.dangerousActions));
    }
    return total;
}

ImportReport ImportExport::importBundle(std::string_view data, DataStore& store, WallTime now) {
    // The bundle is read completely before merge sees the store, so a file that cannot be read
    // leaves the document untouched.
    return merge(readBundle(data, now), store);
}

ImportReport ImportExport::mergeStore(const DataStore& source, DataStore& store, WallTime now) {
    // The bundle holds copies of the source's entities, so the source document stays as it is.
    return merge(ExportBundle{.exportDate = now,
                              .actions = source.actions,
                              .shortcuts = source.shortcuts,
                              .launchers = source.launchers,
                              .contexts = source.contexts,
                              .menus = source.menus,
                              .palettes = source.palettes},
                 store);
}

ImportReport ImportExport::installMissingShortcuts(const ExportBundle& bundle, DataStore& store,
                                                   bool activateImported, WallTime now) {
    // The notes are filled in on a copy too, so that a merge that fails changes nothing.
    DataStore updated = store;
    // Positions are stored instead of pointers. They stay valid because `updated` gains no
    // shortcuts until the merge after the loop. If two existing shortcuts share a key, the later
    // one takes the entry and receives the note.
    std::map<std::string, size_t> byName;
    for (size_t index = 0; index < updated.shortcuts.size(); ++index) {
        byName[nameKey(updated.shortcuts[index].name)] = index;
    }
    int64_t notesUpdated = 0;
    std::vector<Shortcut> missing;
    for (const Shortcut& incoming : bundle.shortcuts) {
        if (const auto found = byName.find(nameKey(incoming.name)); found != byName.end()) {
            // A shortcut that is already there gets nothing but its empty note fields filled; its
            // active state and its references stay as they are. It counts as updated only when
            // fillEmptyFields returns true.
            if (updated.shortcuts[found->second].creatorNote.fillEmptyFields(
                    incoming.creatorNote)) {
                ++notesUpdated;
            }
            continue;
        }
        missing.push_back(incoming);
        // Set on the copy, since the bundle is constant and its own active flags are not to
        // decide.
        missing.back().isActive = activateImported;
    }
    ImportReport report;
    // The bundle is rebuilt from the missing shortcuts alone, so actions, launchers and contexts
    // used only by shortcuts already present are not brought in again. With nothing missing, merge
    // is skipped and the report keeps its defaults.
    if (!missing.empty()) {
        report = merge(bundleOfShortcuts(std::move(missing), bundle.actions, bundle.launchers,
                                         bundle.contexts, now),
                       updated);
    }
    // Must follow the merge, whose result replaces the whole report and would wipe a count set
    // earlier.
    report.shortcutsUpdated = notesUpdated;
    // The caller's document changes only here, after everything that can fail in the merge is
    // done.
    store = std::move(updated);
    return report;
}

}  // namespace orvex
