/*
 * Checks a document's text and collects what is wrong with it: errors for what does not decode,
 * warnings for what decodes but will not work as written. The parsed JSON decides between three
 * paths: an export bundle, text that is not JSON and may be a legacy export, and an ordinary
 * document. Bundles and ordinary documents are searched for warnings only once they have decoded
 * without an error, because those passes work on decoded entities.
 */
#include "engine/DocumentCheck.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/JsonInput.h"
#include "engine/DocumentWarnings.h"
#include "model/DataStore.h"
#include "model/DocumentCodec.h"
#include "persistence/ExportBundle.h"
#include "persistence/LegacyExportFile.h"

namespace orvex {
namespace {

using Severity = DocumentProblem::Severity;

// Decodes each element of the array under `key` by itself and drops the value, since only the
// fault is of interest. The third action, for example, is decoded under the path "actions[2]". A
// key that is absent or holds no array adds nothing here; the caller then falls back on the fault
// of the whole document.
template <class T>
void decodeEach(const nlohmann::json& document, const char* key,
                std::vector<DocumentProblem>& problems) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_array()) {
        return;
    }
    for (size_t index = 0; index < found->size(); ++index) {
        // The try block sits inside the loop so that one broken element does not hide the ones
        // after it.
        try {
            (void)fromJson<T>((*found)[index],
                              std::string(key) + "[" + std::to_string(index) + "]");
        } catch (const DocumentDecodingError& error) {
            problems.push_back({Severity::error, error.path(), error.problem()});
        }
    }
}

// The six collections of a document or a bundle.
template <class Holder>
CheckedEntities entitiesOf(const Holder& holder) {
    return {.actions = holder.actions,
            .shortcuts = holder.shortcuts,
            .launchers = holder.launchers,
            .contexts = holder.contexts,
            .menus = holder.menus,
            .palettes = holder.palettes};
}

// Warns about each application a launcher or context names that `isInstalled` does not know.
void warnUninstalledApplications(const std::vector<Launcher>& launchers,
                                 const std::vector<Context>& contexts,
                                 const ApplicationInstalled& isInstalled,
                                 std::vector<DocumentProblem>& problems) {
    // Calling an empty std::function would throw, so without a lookup the whole check is skipped.
    if (!isInstalled) {
        return;
    }
    const auto check = [&](const std::string& name, const std::string& path) {
        // An empty name is passed over without a warning.
        if (!name.empty() && !isInstalled(name)) {
            problems.push_back(
                {Severity::warning, path,
                 "no installed application answers to \"" + name +
                     "\"; name it by its program (/usr/bin/gedit or gedit), its desktop id "
                     "(org.gnome.gedit) or its window class (Gedit)"});
        }
    };
    for (size_t index = 0; index < launchers.size(); ++index) {
        if (const auto* application = std::get_if<ApplicationTrigger>(&launchers[index].trigger)) {
            check(application->applicationPath,
                  "launchers[" + std::to_string(index) + "].trigger.applicationPath");
        }
    }
    for (size_t index = 0; index < contexts.size(); ++index) {
        check(contexts[index].applicationPath,
              "contexts[" + std::to_string(index) + "].applicationPath");
    }
}

// A bundle's references may point outside it, into the document it is imported into, so only
// what is wrong whatever the document holds is warned about.
std::vector<DocumentProblem> checkBundle(const nlohmann::json& bundle,
                                         const ApplicationInstalled& isInstalled) {
    std::vector<BundleProblem> faults;
    const ExportBundle decoded = readExportBundle(bundle, faults);
    std::vector<DocumentProblem> problems;
    for (const BundleProblem& fault : faults) {
        problems.push_back({Severity::error, fault.path, fault.problem});
    }
    // A single fault holds back every warning, so a broken bundle lists errors alone.
    if (problems.empty()) {
        warnAboutEntities(entitiesOf(decoded), ReferenceScope::mayPointOutside, problems);
        warnUninstalledApplications(decoded.launchers, decoded.contexts, isInstalled, problems);
    }
    return problems;
}

// The earlier application's export file: every entry that an import would leave out.
std::optional<std::vector<DocumentProblem>> checkLegacyExport(std::string_view text) {
    LegacyMigrationCollector collector;
    std::vector<std::string> paths;
    // The result is only tested: false means the text is no such export, and nullopt lets the
    // caller go on to the ordinary decoding. What the check uses is gathered in `collector` and
    // `paths`.
    if (!readLegacyExportFile(text, WallTime{}, &collector, &paths)) {
        return std::nullopt;
    }
    std::vector<DocumentProblem> problems;
    // paths[index] is taken as the place of skipped[index], so the reader must add exactly one
    // path for each skipped item, in the same order.
    for (size_t index = 0; index < collector.skipped.size(); ++index) {
        const LegacySkippedItem& item = collector.skipped[index];
        // An item of category "launcher" named "Mail" with legacy id 12 reads "launcher 'Mail' (id
        // 12) is left out: " and then the reason; without an id the parenthesis is dropped.
        problems.push_back(
            {Severity::warning, paths[index],
             item.category + " '" + item.name + "'" +
                 (item.legacyID ? " (id " + std::to_string(*item.legacyID) + ")" : "") +
                 " is left out: " + item.reason});
    }
    return problems;
}

}  // namespace

void reportEveryUndecodableEntity(const nlohmann::json& document,
                                  const DocumentDecodingError& whole,
                                  std::vector<DocumentProblem>& problems) {
    // The decoder stops at the first fault; each entity is decoded again on its own, so that
    // every broken one is named.
    const size_t before = problems.size();
    // A value that is not an object, a failed parse included, has no entities to visit and goes
    // straight to the fallback below.
    if (document.is_object()) {
        decodeEach<Action>(document, "actions", problems);
        decodeEach<Shortcut>(document, "shortcuts", problems);
        decodeEach<Launcher>(document, "launchers", problems);
        decodeEach<Context>(document, "contexts", problems);
        decodeEach<OXMenu>(document, "menus", problems);
        decodeEach<Palette>(document, "palettes", problems);
    }
    // The size is compared with the one at entry because `problems` may already hold entries from
    // the caller. If nothing was added, `whole` is reported, so this function always leaves at
    // least one error behind.
    if (problems.size() == before) {
        problems.push_back({Severity::error, whole.path(), whole.problem()});
    }
}

std::vector<DocumentProblem> checkDocument(std::string_view text,
                                           const ApplicationInstalled& isInstalled) {
    // The bundle test runs before is_discarded(), so it is also handed the value of a failed
    // parse.
    if (const nlohmann::json json = parseOutsideJson(text); looksLikeExportBundle(json)) {
        return checkBundle(json, isInstalled);
    } else if (json.is_discarded()) {
        // Text that is neither JSON nor a legacy export falls through to the decoding below, which
        // reports its fault.
        if (auto legacy = checkLegacyExport(text)) {
            return std::move(*legacy);
        }
    }
    std::vector<DocumentProblem> problems;
    try {
        const DataStore store = decodeJsonText<DataStore>(text);
        warnAboutEntities(entitiesOf(store), ReferenceScope::withinEntities, problems);
        warnUninstalledApplications(store.launchers, store.contexts, isInstalled, problems);
    } catch (const DocumentDecodingError& whole) {
        // `json` went out of scope with the if statement above, so the text is parsed again, at a
        // cost paid only by documents that fail to decode.
        reportEveryUndecodableEntity(parseOutsideJson(text), whole, problems);
    }
    return problems;
}

}  // namespace orvex
