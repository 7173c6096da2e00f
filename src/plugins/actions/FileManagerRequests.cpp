#include "plugins/actions/FileManagerRequests.h"

#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "plugins/actions/FileURI.h"

namespace orvex {

void showInFileManager(const Platform& desktop, const std::filesystem::path& path, bool reveal) {
    if (desktop.fileManager && desktop.fileManager->show({fileURI(path)}, reveal)) {
        return;
    }
    // The default handler cannot pick an item out, so a revealed item shows as its folder.
    const std::filesystem::path shown = reveal ? path.parent_path() : path;
    desktop.workspace->openURL(fileURI(shown.empty() ? path : shown));
}

}  // namespace orvex
