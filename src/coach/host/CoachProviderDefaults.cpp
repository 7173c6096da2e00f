#include "coach/host/CoachProviderDefaults.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "base/Paths.h"
#include "coach/answers/CoachApplicationNames.h"
#include "coach/editor/EditorDeepLinkCommand.h"
#include "coach/editor/EditorObservation.h"
#include "coach/manual/CoachManualLibrary.h"
#include "coach/observation/PointerHelpCenter.h"
#include "engine/OXEngine.h"
#include "persistence/DataDirectories.h"
#include "persistence/DataPersistence.h"
#include "platform/Workspace.h"

namespace orvex::CoachProviderDefaults {
namespace {

using EngineProvider = std::function<std::shared_ptr<OXEngine>()>;

// The document file as the daemon keeps it, for when no engine runs in this process. A copy
// that exists but does not read (unreadable, undecodable and set aside, or in a synced folder
// that is not there) makes the loader hand out a new document; saving that one would replace
// the user's, so the save is refused instead.
class StoredDocument {
  public:
    DataStore load() {
        const DataDirectories directories = DataDirectories::fromPaths(Paths::fromEnvironment());
        const bool hadCopy = hasCopy(directories);
        std::optional<DataStore> store = DataPersistence(directories).load();
        unreadable_ = hadCopy && !store;
        return store.value_or(DataStore{});
    }

    void save(const DataStore& store) const {
        const DataDirectories directories = DataDirectories::fromPaths(Paths::fromEnvironment());
        if (directories.active != directories.local &&
            !std::filesystem::is_directory(directories.active)) {
            throw std::runtime_error("the synced folder " + directories.active.string() +
                                     " is not available");
        }
        DataPersistence persistence(directories);
        if (unreadable_ || (hasCopy(directories) && !persistence.load())) {
            throw std::runtime_error(
                "the stored document could not be read, so it was left as it is");
        }
        persistence.save(store);
    }

  private:
    static bool hasCopy(const DataDirectories& directories) {
        std::error_code error;
        return std::filesystem::exists(directories.active / DataPersistence::kDataStoreFileName,
                                       error) ||
               std::filesystem::exists(directories.local / DataPersistence::kDataStoreFileName,
                                       error);
    }

    bool unreadable_ = false;
};

}  // namespace

void apply(OrvexCoachContextProvider::Configuration& configuration, HostCentres centres) {
    if (!configuration.engineProvider) {
        configuration.engineProvider = [] { return OXEngine::shared(); };
    }
    const EngineProvider engineProvider = configuration.engineProvider;

    if (!configuration.appPathResolver) {
        configuration.appPathResolver = CoachApplicationNames::resolveInstalled;
    }
    if (!configuration.openGuidedEditorHandler) {
        configuration.openGuidedEditorHandler =
            [engineProvider](const std::string& appName, const std::optional<std::string>& hotkey) {
                const std::shared_ptr<OXEngine> engine = engineProvider();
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
        configuration.editorObservationProvider = [&center = centres.editorObservation] {
            return center.observation();
        };
    }
    if (!configuration.pointerHelpFocusProvider) {
        // A control left within the last two seconds still counts: the user moved from it to the
        // coach to ask about it.
        configuration.pointerHelpFocusProvider = [&center = centres.pointerHelp] {
            return center.focus(std::chrono::seconds(2), SystemClock::instance().now());
        };
    }
    const auto storedDocument = std::make_shared<StoredDocument>();
    if (!configuration.storeLoader) {
        configuration.storeLoader = [engineProvider, storedDocument] {
            if (const std::shared_ptr<OXEngine> engine = engineProvider()) {
                return engine->dataStore();
            }
            return storedDocument->load();
        };
    }
    if (!configuration.storeSaver) {
        configuration.storeSaver = [engineProvider, storedDocument](const DataStore& store) {
            const std::shared_ptr<OXEngine> engine = engineProvider();
            if (!engine) {
                storedDocument->save(store);
                return;
            }
            // A document the engine could not write is not left published as if it were saved.
            DataStore previous = engine->dataStore();
            engine->setDataStore(store);
            try {
                engine->save();
            } catch (...) {
                engine->setDataStore(std::move(previous));
                throw;
            }
        };
    }
    if (!configuration.importedManuals) {
        configuration.importedManuals = [&manuals = centres.manuals](const std::string& base) {
            return manuals.appended(base);
        };
    }
}

}  // namespace orvex::CoachProviderDefaults
