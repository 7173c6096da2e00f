#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "coach/answers/CoachLocalAnswers.h"
#include "coach/editor/EditorObservation.h"
#include "coach/observation/PointerHelpTarget.h"
#include "coach/providers/CoachContextProvider.h"
#include "model/DataStore.h"

namespace orvex {

class CoachManualCache;
class OXEngine;

// What an OrvexCoachContextProvider reads and changes. Every closure is set before the provider is
// built; CoachProviderDefaults::apply (coach/host) fills the empty ones with the defaults below.
struct CoachProviderConfiguration {
    // Default: the shared engine.
    std::function<std::shared_ptr<OXEngine>()> engineProvider{};
    // A manual file used when the coach library carries no manual.
    std::optional<std::string> manualPath{};
    // Default: the desktop entries of the session (CoachApplicationNames::resolveInstalled).
    std::function<std::optional<std::string>(const std::string& name)> appPathResolver{};
    // Default: opens the "orvex://editor" link of the guide with the engine's workspace; false
    // without an engine.
    std::function<bool(const std::string& appName, const std::optional<std::string>& hotkey)>
        openGuidedEditorHandler{};
    // Default: the host's editor observation centre.
    std::function<std::optional<EditorObservation>()> editorObservationProvider{};
    // Default: the host's pointer help centre's focus, up to two seconds after the pointer left.
    std::function<std::optional<PointerHelpFocus>()> pointerHelpFocusProvider{};
    // Default: the engine's document, else the stored one (a new one when there is none).
    std::function<DataStore()> storeLoader{};
    // Default: publishes the document on the engine and saves it there, else writes the
    // stored file. Throws when the document could not be written.
    std::function<void(const DataStore& store)> storeSaver{};
    // Where a base manual found is kept for later; default: the cache under the data home
    // with the engine's user defaults, and none without an engine.
    std::shared_ptr<CoachManualCache> manualCache{};
    // The base manual followed by the user's imported manuals; default: the host's manual
    // library.
    std::function<std::string(const std::string& base)> importedManuals{};
};

// What the coach's conversation learns of the live system, and the questions it answers without
// its model. Everything it reads comes through the closures it is built with, so that it works
// without the engine, the editor or a desktop; the only state it keeps is the base manual once
// found.
//
// Threads: the default closures read and write the engine's document, so call it on the thread
// that owns the engine (the main loop).
class OrvexCoachContextProvider : public CoachProvider {
  public:
    static constexpr const char* kManualUnavailable =
        "Orvex Pro manual unavailable. Answer using live configuration and be explicit about "
        "uncertainty.";
    static constexpr const char* kNoRecentActivity = "No recent live Orvex activity is available.";

    using Configuration = CoachProviderConfiguration;

    explicit OrvexCoachContextProvider(Configuration configuration = {});

    std::string manualText() override;
    std::string configurationSummary() override;
    std::optional<std::string> shortcutInfo(const std::string& name) override;
    std::string recentActivity(std::size_t limit) override;
    std::optional<CoachLocalActionResult> handleLocalActionRequest(
        const std::string& question) override;

    const std::optional<std::string>& cachedManual() const { return cachedManual_; }

  private:
    std::string baseManual();
    CoachLocalAnswerSources answerSources() const;

    Configuration configuration_;
    std::optional<std::string> cachedManual_;
};

}  // namespace orvex
