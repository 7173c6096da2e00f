/*
 * Answers JSON requests from the engine and its document. handle() passes an import on from the
 * calling thread and posts everything else to the loop, where answer() locks the engine and picks
 * a branch by the request's name. Status, shortcuts and log are answered in that same turn, a run
 * when its shortcut ends, and a reload one loop turn later. The sequence numbers in log() rest on
 * appendedEntries_, so noteLogEntryAppended() has to be called once for each entry appended to the
 * engine's log.
 */
#include "control/EngineControlRequests.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "base/DateFormats.h"
#include "engine/NameMatching.h"
#include "engine/OXEngine.h"
#include "model/TriggerType.h"

namespace orvex {
namespace {

using Reply = ControlRequestHandler::Reply;

// Entries a log request returns when it names no limit.
constexpr uint64_t kDefaultLogLimit = 100;

// The unsigned number under `key`, or `fallback` when it is absent or not one.
uint64_t unsignedField(const nlohmann::json& request, const char* key, uint64_t fallback) {
    const auto found = request.find(key);
    // The type test comes before get() because get() would convert: a parsed -1 or 2.0 yields
    // `fallback` here, not a wrapped or truncated number.
    if (found == request.end() || !found->is_number_unsigned()) {
        return fallback;
    }
    return found->get<uint64_t>();
}

// "error" is present only when the outcome carries one, so a client can test for the key.
// "stopped" is reported separately from "succeeded".
nlohmann::json outcomeFields(const Shortcut& shortcut, const ExecutionOutcome& outcome) {
    nlohmann::json fields = {{"shortcut", shortcut.name},
                             {"id", shortcut.id},
                             {"succeeded", outcome.succeeded()},
                             {"stopped", outcome.stopped},
                             {"output", outcome.output}};
    if (outcome.error) {
        fields["error"] = *outcome.error;
    }
    return fields;
}

// Each desktop service as the status answer lists it: "available", "waiting" (for a server that
// is not up yet) or "unavailable", with the reason and what the user can do.
nlohmann::json servicesJSON(const std::vector<ServiceStatus>& services) {
    nlohmann::json list = nlohmann::json::array();
    for (const ServiceStatus& status : services) {
        nlohmann::json entry = {{"service", status.service},
                                {"mechanism", status.mechanism},
                                {"state", status.unavailableReason ? "unavailable"
                                          : status.waitingFor      ? "waiting"
                                                                   : "available"}};
        if (status.unavailableReason) {
            entry["reason"] = *status.unavailableReason;
        }
        if (status.waitingFor) {
            entry["reason"] = *status.waitingFor;
        }
        // The remedy does not depend on the state: it is listed whenever the service has one.
        if (status.remedy) {
            entry["remedy"] = *status.remedy;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// The answer to a reload: the counts of the document the daemon now holds and what the reload
// did, or, when the stored file could not be read, a refusal that says so and that the daemon
// keeps the document it had.
std::string reloadAnswer(const DocumentReload& reload, const nlohmann::json& document,
                         nlohmann::json channels) {
    using Result = DocumentReload::Result;
    if (reload.result == Result::unreadable) {
        // Each notice ends in "; " so that the closing sentence can follow directly: notices "a"
        // and "b" give "the document was not read again: a; b; orvexd keeps ...".
        std::string error = "the document was not read again: ";
        for (const std::string& notice : reload.notices) {
            error += notice + "; ";
        }
        return ControlRequestHandler::failure(
            error + "orvexd keeps the document it had (" +
            std::to_string(document.value("shortcuts", 0)) + " shortcuts, " +
            std::to_string(document.value("launchers", 0)) +
            " launchers). Fix the file (`orvex check FILE` lists its problems), put it back and "
            "reload again");
    }
    // `unreadable` has no name here because it has already returned above. A new Result value
    // needs an entry, or at() throws std::out_of_range.
    static const std::map<Result, const char*> names = {
        {Result::adopted, "adopted"},
        {Result::unchanged, "unchanged"},
        {Result::keptUnsavedEdits, "keptUnsavedEdits"},
        {Result::nothingStored, "nothingStored"}};
    return ControlRequestHandler::success({{"document", document},
                                           {"reload", names.at(reload.result)},
                                           {"channels", std::move(channels)}});
}

}  // namespace

// `engine` is copied into engine_ and then moved into exchange_. Members are initialised in the
// order the class declares them, so exchange_ has to stay declared after engine_; the other way
// round, engine_ would copy an emptied pointer and could never be locked.
EngineControlRequests::EngineControlRequests(RunLoop& loop, std::weak_ptr<OXEngine> engine,
                                             DaemonFacts facts, Executor& exchangeWorker,
                                             LinkOpener openLink)
    : loop_(loop),
      engine_(engine),
      facts_(std::move(facts)),
      openLink_(std::move(openLink)),
      exchange_(loop, std::move(engine), exchangeWorker) {}

// The request must have a "request" key, since at() reads it on the calling thread, before the try
// below. A value that is not text merely differs from "import" and fails later in answer(), where
// the exception becomes a failure reply.
void EngineControlRequests::handle(const nlohmann::json& request, Reply reply) {
    // A bundle's bytes may run to megabytes: they are decoded here, never copied onto the loop.
    if (request.at("request") == "import") {
        exchange_.importBundle(request, std::move(reply));
        return;
    }
    // The request is captured by copy because the caller's reference may be gone when the task
    // runs. `this` is captured bare, which is why the object has to outlive the loop's run.
    loop_.post([this, request, reply = std::move(reply)] {
        // A missing or mistyped field makes the JSON library throw; caught here, it becomes an
        // answer to the client instead of leaving the loop's task.
        try {
            answer(request, reply);
        } catch (const std::exception& error) {
            reply(ControlRequestHandler::failure(error.what()));
        }
    });
}

void EngineControlRequests::answer(const nlohmann::json& request, const Reply& reply) {
    // The strong pointer keeps the engine alive for the whole of this turn, so the methods below
    // can take it by reference.
    const auto engine = engine_.lock();
    if (!engine) {
        reply(ControlRequestHandler::failure("the engine is shutting down"));
        return;
    }
    const std::string name = request.at("request").get<std::string>();
    if (name == "status") {
        reply(ControlRequestHandler::success(status(*engine)));
    } else if (name == "shortcuts") {
        reply(ControlRequestHandler::success(shortcuts(*engine)));
    } else if (name == "log") {
        reply(ControlRequestHandler::success(log(*engine, request)));
    } else if (name == "run") {
        // No reply follows here on success: run() hands `reply` to the engine's completion
        // callback.
        run(*engine, request, reply);
    } else if (name == "url" && openLink_) {
        const auto url = request.find("url");
        if (url == request.end() || !url->is_string()) {
            reply(ControlRequestHandler::failure("the request has no \"url\" text"));
            return;
        }
        // A link that led to nothing is still a successful request; "acted" and "outcome" tell the
        // client what happened.
        const URLOutcome outcome = openLink_(url->get<std::string>());
        reply(
            ControlRequestHandler::success({{"acted", outcome.acted}, {"outcome", outcome.text}}));
    } else if (name == "reload") {
        const DocumentReload reload = engine->reloadFromDisk();
        // A host without channels gives an empty object, so "channels" is present in the answer
        // either way.
        nlohmann::json channels =
            facts_.reloadChannels ? facts_.reloadChannels() : nlohmann::json::object();
        // The engine publishes the document it read on a later turn of the loop: the answer
        // waits behind it, so that its counts are those of the new document.
        loop_.post([this, reply, reload, channels = std::move(channels)] {
            if (const auto engine = engine_.lock()) {
                // The counts are taken from status(), so a reload and a status request report the
                // document in the same way.
                reply(reloadAnswer(reload, status(*engine)["document"], channels));
            }
        });
    } else if (name == "export") {
        // exportBundle() reads the engine's document before it turns to the worker, so it has to
        // be called on the loop, as it is here.
        exchange_.exportBundle(request, reply);
    } else {
        reply(ControlRequestHandler::failure("unknown request '" + name + "'"));
    }
}

// reloadAnswer() reads "shortcuts" and "launchers" out of the "document" object built here. It
// falls back to 0 for an absent key, so renaming one here alone would silently report zero.
nlohmann::json EngineControlRequests::status(const OXEngine& engine) const {
    const DataStore& store = engine.dataStore();
    // The steady clock keeps the uptime right when the wall clock is set. It counts from the
    // construction of this object and drops fractions: 59.9 seconds is reported as 59.
    const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started_);
    // A running engine whose keyboard is gone fires no hotkey: the status says so.
    nlohmann::json hotkeys = {{"active", true}};
    if (const std::optional<std::string> off = engine.hotkeysOffReason()) {
        hotkeys = {{"active", false}, {"reason", *off}};
    }
    return {{"version", facts_.version},
            {"pid", ::getpid()},
            {"engine", engine.isRunning() ? "running" : "stopped"},
            {"hotkeys", hotkeys},
            {"platform", facts_.platform},
            {"session", facts_.session},
            {"services", servicesJSON(facts_.services)},
            {"secretStore", facts_.secretStore},
            {"sockets", facts_.sockets},
            {"uptimeSeconds", uptime.count()},
            {"document",
             {{"folder", facts_.documentFolder ? facts_.documentFolder() : std::string()},
              {"shortcuts", store.shortcuts.size()},
              {"launchers", store.launchers.size()},
              {"actions", store.actions.size()},
              {"contexts", store.contexts.size()},
              {"palettes", store.palettes.size()}}}};
}

nlohmann::json EngineControlRequests::shortcuts(const OXEngine& engine) const {
    const DataStore& store = engine.dataStore();
    nlohmann::json list = nlohmann::json::array();
    for (const Shortcut& shortcut : store.shortcuts) {
        nlohmann::json launchers = nlohmann::json::array();
        for (const LauncherReference& reference : shortcut.launchers) {
            // A reference may name a launcher the store does not hold. It is still listed, with
            // its id and "missing" in place of name and kind, so that the dangling reference stays
            // visible.
            const Launcher* launcher = store.launcher(reference.id);
            nlohmann::json entry = {{"id", reference.id}, {"enabled", reference.isEnabled}};
            if (launcher) {
                entry["name"] = launcher->name;
                entry["kind"] = std::string(triggerKindName(triggerKind(launcher->trigger)));
            } else {
                entry["missing"] = true;
            }
            launchers.push_back(std::move(entry));
        }
        list.push_back({{"id", shortcut.id},
                        {"name", shortcut.name},
                        {"active", shortcut.isActive},
                        {"steps", shortcut.actions.size()},
                        {"launchers", std::move(launchers)}});
    }
    return {{"shortcuts", std::move(list)}};
}

// When more entries are new than the limit allows, the newest are kept. With 1001 appended and 500
// still held, `after` 0 and limit 100 give indexes 99 down to 0, which are sequence numbers 902 to
// 1001. With `after` 998 the answer holds 999, 1000 and 1001.
nlohmann::json EngineControlRequests::log(const OXEngine& engine,
                                          const nlohmann::json& request) const {
    const auto& entries = engine.executionLog().entries();
    // Clamping keeps the unsigned subtraction below from wrapping. A client that asks after 50
    // when only 10 were appended gets 10 - 10 = 0 entries, and "last" tells it the current number.
    const uint64_t after = std::min(unsignedField(request, "after", 0), appendedEntries_);
    const uint64_t limit = unsignedField(request, "limit", kDefaultLogLimit);
    // Entries are newest first; the newest has the sequence number appendedEntries_.
    const uint64_t newer = std::min<uint64_t>(appendedEntries_ - after, entries.size());
    const uint64_t count = std::min(newer, limit);
    nlohmann::json list = nlohmann::json::array();
    // Walking the index down turns newest first into oldest first. The test precedes the
    // decrement, so a count of 3 visits 2, 1, 0 and a count of 0 visits nothing, without an
    // unsigned index passing below zero.
    for (uint64_t index = count; index-- > 0;) {
        const ActivityLogEntry& entry = entries[index];
        list.push_back({{"seq", appendedEntries_ - index},
                        {"date", formatISO8601(entry.date)},
                        {"name", entry.shortcutName},
                        {"message", entry.message},
                        {"error", entry.isError}});
    }
    // "last" is the value to send as `after` in the next request.
    return {{"entries", std::move(list)}, {"last", appendedEntries_}};
}

void EngineControlRequests::run(OXEngine& engine, const nlohmann::json& request,
                                const Reply& reply) {
    const DataStore& store = engine.dataStore();
    const Shortcut* shortcut = nullptr;
    std::string asked;
    // A usable id wins over a name. An id of another type, such as a text or a negative number, is
    // passed over and the name is tried.
    if (const auto id = request.find("id"); id != request.end() && id->is_number_unsigned()) {
        asked = "with id " + std::to_string(id->get<uint64_t>());
        // The range is checked before the narrowing cast: cut to 32 bits, 4294967297 would become
        // 1 and could run a different shortcut.
        if (id->get<uint64_t>() <= UINT32_MAX) {
            shortcut = store.shortcut(static_cast<EntityID>(id->get<uint64_t>()));
        }
    } else if (const auto name = request.find("name"); name != request.end() && name->is_string()) {
        asked = "named \"" + name->get<std::string>() + "\"";
        // When several shortcuts match the name, the first in the document's order runs.
        for (const Shortcut& candidate : store.shortcuts) {
            if (namesEqual(candidate.name, name->get<std::string>())) {
                shortcut = &candidate;
                break;
            }
        }
    } else {
        reply(ControlRequestHandler::failure("a run request needs a \"name\" or an \"id\""));
        return;
    }
    if (!shortcut) {
        reply(ControlRequestHandler::failure("no shortcut " + asked +
                                             "; `orvex shortcuts` lists them"));
        return;
    }
    engine.runShortcut(shortcut->id,
                       [shortcut = *shortcut, reply](const ExecutionOutcome& outcome) {
                           reply(ControlRequestHandler::success(outcomeFields(shortcut, outcome)));
                       });
}

}  // namespace orvex
