#pragma once

#include <optional>

#include "coach/editor/EditorDeepLinkCommand.h"
#include "coach/editor/EditorGuideState.h"
#include "platform/EventChannel.h"

namespace orvex {

// Hands editor links to the editor and keeps the guide it runs. At most one command waits and at
// most one guide is active. Interface state of the main thread; onGuideUpdated is emitted
// synchronously there.
class EditorDeepLinkCenter {
  public:
    // The name hosts forward onGuideUpdated under.
    static constexpr const char* kGuideUpdatedNotification = "oxEditorGuideUpdated";

    // Keeps `command` for the editor, replacing one that waits.
    void queue(EditorDeepLinkCommand command);
    // The waiting command, which no longer waits.
    std::optional<EditorDeepLinkCommand> takePendingCommand();
    const std::optional<EditorDeepLinkCommand>& pendingCommand() const { return pendingCommand_; }

    // The editor made the draft shortcut of a guide.
    void activateGuide(EditorGuideState state);
    // Ends the active guide when it belongs to `shortcutID`; a guide of another shortcut stays.
    void clearGuide(EntityID shortcutID);
    const std::optional<EditorGuideState>& activeGuide() const { return activeGuide_; }

    // A guide was activated or cleared.
    EventChannel<> onGuideUpdated;

  private:
    std::optional<EditorDeepLinkCommand> pendingCommand_;
    std::optional<EditorGuideState> activeGuide_;
};

}  // namespace orvex
