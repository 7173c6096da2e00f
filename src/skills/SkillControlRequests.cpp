#include "skills/SkillControlRequests.h"

#include <algorithm>
#include <stdexcept>

#include "base/RunLoop.h"
#include "control/ExchangeControlRequests.h"
#include "engine/OXEngine.h"
#include "persistence/ImportExport.h"
#include "skills/SkillCatalogue.h"
#include "skills/SkillError.h"
#include "skills/SkillManager.h"

namespace orvex {
namespace {

using Reply = ControlRequestHandler::Reply;

// How long a catalogue download may take before it counts as failed.
constexpr auto kDownloadTimeout = std::chrono::seconds(60);

// The counts of a skill's entities, phrased as an import's report phrases them.
std::string contentsPhrase(size_t shortcuts, size_t actions, size_t launchers, size_t contexts) {
    return std::to_string(shortcuts) + " shortcuts, " + std::to_string(actions) + " actions, " +
           std::to_string(launchers) + " triggers, " + std::to_string(contexts) + " contexts";
}

std::string textField(const nlohmann::json& request, const char* key) {
    const auto found = request.find(key);
    if (found == request.end() || !found->is_string()) {
        throw std::invalid_argument(std::string("the request has no \"") + key + "\" text");
    }
    return found->get<std::string>();
}

std::string optionalText(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Lends the engine's document to a skill edit and publishes what it leaves, for the engine to
// save. Credentials that came in as plain text go to the secret store, as an import's do.
void editEngineDocument(OXEngine& engine, const std::function<void(DataStore&)>& edit) {
    DataStore store = engine.dataStore();
    edit(store);
    OXEngine::migrateSecretsToKeychain(store);
    engine.setDataStore(std::move(store));
    engine.noteDataStoreEdited();
}

// The shortcuts of `before` that `after` no longer holds.
std::vector<EntityID> shortcutsLeaving(const DataStore& before, const DataStore& after) {
    std::vector<EntityID> leaving;
    for (const Shortcut& shortcut : before.shortcuts) {
        if (after.shortcut(shortcut.id) == nullptr) {
            leaving.push_back(shortcut.id);
        }
    }
    return leaving;
}

}  // namespace

nlohmann::json installedSkillAnswer(const Skill& skill) {
    // Nothing ran, but these now run whenever their shortcuts do: the user should know.
    nlohmann::json runsCode = nlohmann::json::array();
    for (const Action& action : skill.actions) {
        if (std::ranges::find(ImportExport::dangerousPluginClasses, action.pluginClass) !=
            ImportExport::dangerousPluginClasses.end()) {
            runsCode.push_back({{"name", action.name}, {"pluginClass", action.pluginClass}});
        }
    }
    return {
        {"skill", {{"id", skill.id}, {"name", skill.name}, {"version", skill.version}}},
        {"runsCode", std::move(runsCode)},
        {"summary", "Installed \"" + skill.name + "\" (" + skill.id + " " + skill.version + "): " +
                        contentsPhrase(skill.shortcuts.size(), skill.actions.size(),
                                       skill.launchers.size(), skill.contexts.size())}};
}

nlohmann::json installSkillIntoStore(const SkillManager& manager, DataStore& store,
                                     std::string_view package) {
    DataStore installed = store;
    const Skill skill = manager.installSkill(package, installed);
    OXEngine::migrateSecretsToKeychain(installed);
    store = std::move(installed);
    return installedSkillAnswer(skill);
}

nlohmann::json uninstallSkillFromStore(const SkillManager& manager, DataStore& store,
                                       const std::string& id) {
    DataStore remaining = store;
    manager.uninstallSkill(id, remaining);
    const std::string removed = contentsPhrase(store.shortcuts.size() - remaining.shortcuts.size(),
                                               store.actions.size() - remaining.actions.size(),
                                               store.launchers.size() - remaining.launchers.size(),
                                               store.contexts.size() - remaining.contexts.size());
    store = std::move(remaining);
    return {{"skill", {{"id", id}}}, {"summary", "Uninstalled " + id + ": removed " + removed}};
}

nlohmann::json exportSkillFromStore(const SkillManager& manager, const DataStore& store,
                                    const nlohmann::json& request) {
    const auto names = request.find("names");
    const NamedShortcuts named =
        shortcutsNamed(store, names == request.end() ? nlohmann::json() : *names);
    const auto fields = request.find("skill");
    if (fields == request.end() || !fields->is_object()) {
        throw std::invalid_argument("the request has no \"skill\" object");
    }
    const Skill metadata{.id = optionalText(*fields, "id"),
                         .name = optionalText(*fields, "name"),
                         .description = optionalText(*fields, "description"),
                         .version = optionalText(*fields, "version"),
                         .author = optionalText(*fields, "author")};
    return {{"package", manager.exportAsSkill(named.ids, metadata, store)},
            {"missing", named.missing}};
}

std::optional<SkillManifest> catalogueEntry(const SkillManager& manager, const std::string& id) {
    for (SkillManifest& manifest : manager.fetchRegistrySkills()) {
        if (manifest.id == id) {
            return std::move(manifest);
        }
    }
    return std::nullopt;
}

SkillControlRequests::SkillControlRequests(RunLoop& loop, std::weak_ptr<OXEngine> engine,
                                           Paths paths,
                                           std::shared_ptr<const UserDefaults> defaults)
    : loop_(loop),
      engine_(std::move(engine)),
      paths_(std::move(paths)),
      defaults_(std::move(defaults)) {}

bool SkillControlRequests::handles(const nlohmann::json& request) {
    const auto name = request.find("request");
    return name != request.end() && name->is_string() &&
           name->get<std::string>().starts_with("skill-");
}

SkillManager SkillControlRequests::manager() const {
    // The catalogue's address is read at each request: the user may point it elsewhere while
    // the daemon runs.
    return SkillManager(
        paths_, loop_.clock(),
        defaults_ ? skillCatalogueBaseURL(*defaults_) : std::string(kDefaultSkillCatalogueURL));
}

void SkillControlRequests::handle(const nlohmann::json& request, Reply reply) {
    loop_.post([this, request, reply = std::move(reply)] {
        try {
            answer(request, reply);
        } catch (const std::exception& error) {
            reply(ControlRequestHandler::failure(error.what()));
        }
    });
}

void SkillControlRequests::answer(const nlohmann::json& request, const Reply& reply) {
    const auto engine = engine_.lock();
    if (!engine) {
        reply(ControlRequestHandler::failure("the engine is shutting down"));
        return;
    }
    const std::string name = request.at("request").get<std::string>();
    const SkillManager skills = manager();
    if (name == "skill-install" && request.contains("catalogue")) {
        installFromCatalogue(textField(request, "catalogue"), reply);
        return;
    }
    if (name == "skill-export") {
        reply(ControlRequestHandler::success(
            exportSkillFromStore(skills, engine->dataStore(), request)));
        return;
    }
    DataStore store = engine->dataStore();
    nlohmann::json answer;
    if (name == "skill-install") {
        answer = installSkillIntoStore(skills, store, textField(request, "package"));
    } else if (name == "skill-uninstall") {
        answer = uninstallSkillFromStore(skills, store, textField(request, "id"));
    } else {
        reply(ControlRequestHandler::failure("unknown request '" + name + "'"));
        return;
    }
    const std::vector<EntityID> removed = shortcutsLeaving(engine->dataStore(), store);
    engine->setDataStore(std::move(store));
    engine->noteDataStoreEdited();
    // A run keeps the steps it started with: what was taken out must not go on running.
    size_t stopped = 0;
    for (const EntityID id : removed) {
        stopped += engine->stopShortcutRuns(id);
    }
    if (stopped > 0) {
        answer["summary"] = answer["summary"].get<std::string>() + "; stopped " +
                            std::to_string(stopped) + (stopped == 1 ? " run" : " runs");
    }
    reply(ControlRequestHandler::success(std::move(answer)));
}

void SkillControlRequests::installFromCatalogue(const std::string& id, const Reply& reply) {
    const SkillManager skills = manager();
    const std::optional<SkillManifest> manifest = catalogueEntry(skills, id);
    if (!manifest) {
        reply(ControlRequestHandler::failure("the catalogue offers no skill '" + id +
                                             "'; `orvex skill catalogue` lists them"));
        return;
    }
    skills.downloadAndInstall(
        loop_, *manifest,
        [engine = engine_](const std::function<void(DataStore&)>& edit) {
            const auto alive = engine.lock();
            if (!alive) {
                throw std::runtime_error("the engine is shutting down");
            }
            editEngineDocument(*alive, edit);
        },
        [reply](std::optional<Skill> installed, std::exception_ptr error) {
            if (installed) {
                reply(ControlRequestHandler::success(installedSkillAnswer(*installed)));
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                reply(ControlRequestHandler::failure(failure.what()));
            }
        },
        kDownloadTimeout);
}

}  // namespace orvex
