#include "DocumentHosting.h"

#include <filesystem>

#include "base/AtomicFile.h"
#include "base/SystemLog.h"
#include "engine/CloudSyncEventSource.h"
#include "engine/PersistedDocumentStorage.h"
#include "persistence/CloudSyncManager.h"
#include "persistence/DataPersistence.h"
#include "persistence/LegacyPlistReader.h"

namespace orvex {
namespace {

// Our folders may have been made earlier by another version, or by hand, with wider
// permissions; what they hold is the user's alone. The ones the daemon always writes in are made
// here, so that nothing else makes them first with the umask's permissions.
void tightenOwnFolders(const Paths& paths) {
    const std::filesystem::path always[] = {paths.documentFolder(), paths.supportFolder(),
                                            paths.logsFolder()};
    const std::filesystem::path existing[] = {paths.channelFolder(), paths.skillsAndManualsFolder(),
                                              paths.coachCacheFolder()};
    auto tighten = [](const std::filesystem::path& folder) {
        try {
            createPrivateFolder(folder);
        } catch (const FileError& failure) {
            SystemLog::write("orvexd", failure.what());
        }
    };
    for (const std::filesystem::path& folder : always) {
        tighten(folder);
    }
    for (const std::filesystem::path& folder : existing) {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) {
            tighten(folder);
        }
    }
}

}  // namespace

DocumentHosting DocumentHosting::create(const Paths& paths, const Platform& platform, RunLoop& loop,
                                        std::shared_ptr<SecretBackend> secrets) {
    DocumentHosting hosting;
    tightenOwnFolders(paths);

    // Credentials never reach a file: every save, and the first copy into the synced folder,
    // moves plaintext ones into the secret store first, leaving markers in the document.
    const SecretMigration migrateSecrets = engineSecretMigration(std::move(secrets));
    hosting.cloud = CloudSyncManager::create(paths, platform.cloudContainer, loop, migrateSecrets);
    // A first start finds the earlier applications' data, when there is any, and takes it in.
    hosting.persistence =
        std::make_shared<DataPersistence>(hosting.cloud->directoryProvider(), migrateSecrets,
                                          std::make_shared<LegacyPlistReader>(paths));
    hosting.storage = persistedDocumentStorage(hosting.persistence);

    hosting.cloudEvents = std::make_shared<CloudSyncEventSource>(hosting.cloud);
    return hosting;
}

}  // namespace orvex
