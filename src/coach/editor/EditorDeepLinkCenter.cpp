/*
 * Keeps one waiting command and one active guide, and signals changes of the guide but not queued
 * commands.
 */
#include "coach/editor/EditorDeepLinkCenter.h"

#include <utility>

namespace orvex {

void EditorDeepLinkCenter::queue(EditorDeepLinkCommand command) {
    pendingCommand_ = std::move(command);
}

std::optional<EditorDeepLinkCommand> EditorDeepLinkCenter::takePendingCommand() {
    return std::exchange(pendingCommand_, std::nullopt);
}

void EditorDeepLinkCenter::activateGuide(EditorGuideState state) {
    activeGuide_ = std::move(state);
    onGuideUpdated.emit();
}

void EditorDeepLinkCenter::clearGuide(EntityID shortcutID) {
    if (!activeGuide_ || activeGuide_->shortcutID != shortcutID) {
        return;
    }
    // Cleared before the emit, so a listener that reads activeGuide() already finds none.
    activeGuide_.reset();
    onGuideUpdated.emit();
}

}  // namespace orvex
