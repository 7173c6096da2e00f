/*
 * Builds a small document in memory, runs an engine on it and reads back what happened. A test
 * first adds actions, launchers, contexts and shortcuts to the inherited `store`, each under an ID
 * drawn from the store's own counter, and hands those IDs on to link the parts. makeEngine() then
 * starts the engine and registers the recording plug-in, whose runs append to `ran`. The readers
 * of the activity log, the debug file and the run history go through the engine, so they need one
 * that has been made and not yet dropped.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/OXEngine.h"
#include "support/FakeEngineHome.h"

namespace orvex::engine_test {

// A missing key and a value that is no string both give an empty text, so an action without a
// "result" falls through to the plain success.
inline std::string text(const Parameters& params, const std::string& key) {
    auto found = params.find(key);
    const std::string* value = found != params.end() ? found->second.stringValue() : nullptr;
    return value ? *value : "";
}

// Writes the "label" of every action it runs to a journal and answers as the action's "result"
// parameter says: "fail" (with "message"), "condition-true", "condition-false", "done", "stop",
// else a success with the label as output.
class RecordingPlugin final : public InstantActionPlugin {
  public:
    // Keeps a reference, not a copy: the vector must outlive the plug-in and whoever holds it.
    explicit RecordingPlugin(std::vector<std::string>& journal) : journal_(journal) {}
    PluginResult execute(const Parameters& params) override {
        // The label is written before the result is looked at, so an action told to fail or stop
        // shows in the journal too.
        journal_.push_back(text(params, "label"));
        const std::string result = text(params, "result");
        if (result == "fail") {
            return PluginResult::failure(text(params, "message"));
        }
        if (result == "condition-true" || result == "condition-false") {
            return PluginResult::condition(result == "condition-true");
        }
        if (result == "done") {
            return PluginResult::done();
        }
        if (result == "stop") {
            return PluginResult::stop();
        }
        return PluginResult::success(text(params, "label"));
    }

  private:
    std::vector<std::string>& journal_;
};

// The fake engine with the recording plug-in: the document is built in `store` before
// makeEngine(), saves land in `saved`, and every run happens on the test's thread.
class OXEngineFixture : public ::testing::Test, protected orvex::testing::FakeEngineHome {
  protected:
    static constexpr const char* kRecord = "Record";

    std::vector<std::string> ran;

    // The engine goes while `ran` still exists. The inherited parts are destroyed only after this
    // class's own members, and the plug-in writes to `ran` by reference.
    void TearDown() override { dropEngine(); }

    // Builds the engine and lets it start itself.
    void makeEngine(std::optional<OXEngineConfiguration> config = std::nullopt,
                    bool runLoop = true) {
        // The base is told not to run the loop yet, so the plug-in is registered before work
        // queued on the loop gets its turn. With `runLoop` false the caller gets the engine in
        // that state, can attach event sources, and runs the loop itself.
        startEngine(std::move(config), /*runLoop=*/false);
        engine->pluginRunner()->registerPlugin(std::make_shared<RecordingPlugin>(ran), kRecord);
        if (runLoop) {
            driver.runUntilIdle();
        }
    }

    EntityID addAction(const std::string& label, std::string pluginClass = kRecord,
                       Parameters params = {}) {
        const EntityID id = store.takeNextID(EntityKind::action);
        // Replaces a "label" the caller put in `params`, so the journal entry always matches the
        // action's name.
        params["label"] = label;
        store.actions.push_back(Action{.id = id,
                                       .name = label,
                                       .pluginClass = std::move(pluginClass),
                                       .params = std::move(params)});
        return id;
    }
    EntityID addFailingAction(const std::string& label, const std::string& message) {
        return addAction(label, kRecord, Parameters{{"result", "fail"}, {"message", message}});
    }
    EntityID addLauncher(TriggerType trigger) {
        const EntityID id = store.takeNextID(EntityKind::launcher);
        // The launchers share one name; tests tell them apart by the returned ID.
        store.launchers.push_back(Launcher{.id = id, .name = "L", .trigger = std::move(trigger)});
        return id;
    }
    EntityID addContext(ContextCondition condition, std::string applicationPath = "") {
        const EntityID id = store.takeNextID(EntityKind::context);
        store.contexts.push_back(Context{.id = id,
                                         .name = "C",
                                         .condition = condition,
                                         .applicationPath = std::move(applicationPath)});
        return id;
    }
    EntityID addShortcut(const std::string& name, std::vector<EntityID> actions,
                         std::vector<LauncherReference> launchers = {},
                         std::vector<ContextReference> contexts = {}, bool isActive = true) {
        const EntityID id = store.takeNextID(EntityKind::shortcut);
        Shortcut shortcut{.id = id, .name = name, .isActive = isActive};
        // References keep the order of `actions`, and an ID given twice is referenced twice. The
        // IDs are not looked up here.
        for (EntityID action : actions) {
            shortcut.actions.push_back(ActionReference{.id = action});
        }
        shortcut.launchers = std::move(launchers);
        shortcut.contexts = std::move(contexts);
        store.shortcuts.push_back(std::move(shortcut));
        return id;
    }

    // The activity log as "name: message", with " (error)" after errors, newest first.
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        for (const OXEngine::LogEntry& entry : engine->executionLog().entries()) {
            lines.push_back(entry.shortcutName + ": " + entry.message +
                            (entry.isError ? " (error)" : ""));
        }
        return lines;
    }
    // The debug file's messages, without their time stamps.
    std::vector<std::string> debugLines() const {
        // The file is read afresh on each call, and one that cannot be opened gives an empty list.
        std::ifstream file(engine->debugLog().folder() / DebugLog::kEngineFileName);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            // Cuts after the first "] " only, so a message with brackets of its own stays whole:
            // "[t] a [b] c" becomes "a [b] c". A line without that mark is kept as it is.
            const auto end = line.find("] ");
            lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return lines;
    }
    std::vector<ShortcutRunHistory::Item> history() const { return engine->runHistory().items(); }
};

}  // namespace orvex::engine_test
