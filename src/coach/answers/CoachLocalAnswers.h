#pragma once

#include <functional>
#include <optional>
#include <string>

#include "coach/CoachCard.h"
#include "coach/answers/CoachLocalRequest.h"
#include "coach/editor/CoachRadarDestination.h"
#include "coach/editor/EditorObservation.h"
#include "coach/observation/PointerHelpTarget.h"
#include "model/DataStore.h"

namespace orvex {

// What the local answers read and change, as the context provider hands it over.
struct CoachLocalAnswerSources {
    // The path of the installed application with this name, or nothing.
    std::function<std::optional<std::string>(const std::string& name)> appPathResolver;
    // Opens the editor on a draft launch shortcut; true when the editor came forward.
    std::function<bool(const std::string& appName, const std::optional<std::string>& hotkey)>
        openGuidedEditorHandler;
    std::function<std::optional<EditorObservation>()> editorObservationProvider;
    std::function<std::optional<PointerHelpFocus>()> pointerHelpFocusProvider;
    std::function<DataStore()> storeLoader;
    // Throws when the document could not be written.
    std::function<void(const DataStore& store)> storeSaver;
    // Whether an engine runs in this process (a new shortcut is then live at once), and whether
    // it is started.
    std::function<bool()> engineExists;
    std::function<bool()> engineRunning;
};

// The answers the coach gives without its model: hotkeys for an application, a guided or a
// direct launch shortcut, the editor's areas, the element under the pointer, the product and a
// first shortcut. They keep nothing between questions and run on the caller's thread, which
// must be the thread that owns the engine when the sources reach it.
class CoachLocalAnswers {
  public:
    explicit CoachLocalAnswers(CoachLocalAnswerSources sources);

    CoachLocalActionResult answer(const CoachLocalRequest& request);

    CoachLocalActionResult recommendHotkey(const std::string& appName);
    CoachLocalActionResult guideLaunchShortcut(const std::string& appName);
    // Adds a shortcut that launches the application with a free hotkey, unless one exists.
    CoachLocalActionResult createLaunchShortcut(const std::string& appName);
    CoachLocalActionResult explainArea(const std::string& key);
    CoachLocalActionResult helpWithThis();
    static CoachLocalActionResult describeProduct();
    static CoachLocalActionResult firstShortcut();

  private:
    CoachLocalActionResult areaCard(CoachRadarDestination destination);

    CoachLocalAnswerSources sources_;
};

}  // namespace orvex
