/*
 * Supplies the coach's context provider with working closures wherever the caller left one empty.
 * Those that load, save or open the editor share one engine lookup and ask it anew on each call,
 * so they follow an engine that appears or goes away later. Loading and saving fall back to the
 * document file when there is no engine, while opening the editor reports failure.
 */
#include "coach/CoachProviderDefaults.h"

#include <chrono>
#include <utility>

#include "base/Paths.h"
#include "coach/CoachApplicationNames.h"
#include "coach/CoachManualLibrary.h"
#include "coach/EditorDeepLinkCommand.h"
#include "coach/PointerHelpCenter.h"
#include "engine/OXEngine.h"
#include "persistence/DataDirectories.h"
#include "persistence/DataPersistence.h"
#include "platform/Workspace.h"

namespace orvex::CoachProviderDefaults {
namespace {

using EngineProvider = std::function<std::shared_ptr<OXEngine>()>;

// The document file as the daemon keeps it, for when no engine runs in this process.
DataPersistence storedDocument() {
    // Built afresh for each load or save, so the directories are worked out from the environment
    // at that moment.
    return DataPersistence(DataDirectories::fromPaths(Paths::fromEnvironment()));
}

}  // namespace

// A closure the caller has set is left alone, so a second call changes nothing.
void apply(OrvexCoachContextProvider::Configuration& configuration) {
    if (!configuration.engineProvider) {
        configuration.engineProvider = [] { return OXEngine::shared(); };
    }
    // Must come after the default above, or the closures below would hold an empty function. They
    // capture this copy by value, so they do not depend on `configuration` staying alive, and
    // replacing its engineProvider later does not reach them.
    const EngineProvider engineProvider = configuration.engineProvider;

    if (!configuration.appPathResolver) {
        configuration.appPathResolver = CoachApplicationNames::resolveInstalled;
    }
    if (!configuration.openGuidedEditorHandler) {
        configuration.openGuidedEditorHandler =
            [engineProvider](const std::string& appName, const std::optional<std::string>& hotkey) {
                const std::shared_ptr<OXEngine> engine = engineProvider();
                // Both the engine and its workspace may be missing; either way the caller gets
                // false rather than an exception.
                if (!engine || !engine->platform().workspace) {
                    return false;
                }
                try {
                    engine->platform().workspace->openURL(
                        EditorDeepLinkCommand{appName, hotkey}.link());
                    return true;
                } catch (const WorkspaceError&) {
                    return false;
                }
            };
    }
    if (!configuration.editorObservationProvider) {
        configuration.editorObservationProvider = [] {
            return EditorObservationCenter::shared().observation();
        };
    }
    if (!configuration.pointerHelpFocusProvider) {
        // A control left within the last two seconds still counts: the user moved from it to the
        // coach to ask about it.
        configuration.pointerHelpFocusProvider = [] {
            return PointerHelpCenter::shared().focus(std::chrono::seconds(2),
                                                     SystemClock::instance().now());
        };
    }
    if (!configuration.storeLoader) {
        configuration.storeLoader = [engineProvider] {
            // The engine's document comes first because it may differ from the file. The shared
            // pointer keeps the engine alive while its store is read.
            if (const std::shared_ptr<OXEngine> engine = engineProvider()) {
                return engine->dataStore();
            }
            // When the load yields no document, the coach works with an empty one.
            return storedDocument().load().value_or(DataStore{});
        };
    }
    if (!configuration.storeSaver) {
        configuration.storeSaver = [engineProvider](const DataStore& store) {
            const std::shared_ptr<OXEngine> engine = engineProvider();
            if (!engine) {
                storedDocument().save(store);
                return;
            }
            // A document the engine could not write is not left published as if it were saved.
            DataStore previous = engine->dataStore();
            engine->setDataStore(store);
            try {
                engine->save();
            } catch (...) {
                engine->setDataStore(std::move(previous));
                // Rethrown so that the caller still learns that the save failed, after the old
                // document is back in place.
                throw;
            }
        };
    }
    if (!configuration.importedManuals) {
        configuration.importedManuals = [](const std::string& base) {
            return CoachManualLibrary::shared().appended(base);
        };
    }
}

}  // namespace orvex::CoachProviderDefaults
