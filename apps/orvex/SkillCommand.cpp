#include "SkillCommand.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <set>

#include "DaemonClient.h"
#include "ExportOutput.h"
#include "OfflineDocument.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/InstanceLock.h"
#include "base/Paths.h"
#include "base/RunLoop.h"
#include "control/ControlSocketClient.h"
#include "engine/OXEngine.h"
#include "model/DocumentCodec.h"
#include "persistence/DataPersistence.h"
#include "platform/linux/FileUserDefaults.h"
#include "plugins/CredentialFields.h"
#include "secrets/SecretBackend.h"
#include "skills/SkillCatalogue.h"
#include "skills/SkillControlRequests.h"
#include "skills/SkillError.h"
#include "skills/SkillFolderSnapshot.h"
#include "skills/SkillManager.h"
#include "skills/SkillPackage.h"

namespace orvex::cli {
namespace {

// A catalogue download through the daemon answers only once the transfer has ended.
constexpr auto kDownloadAnswerTimeout = std::chrono::seconds(90);

using StoreChange = std::function<nlohmann::json(const SkillManager&, DataStore&)>;

// The manager of the data home this process uses, with the catalogue its preferences name.
SkillManager skillManager() {
    const Paths paths = Paths::fromEnvironment();
    const FileUserDefaults defaults(paths.userDefaultsFile());
    return SkillManager(paths, SystemClock::instance(), skillCatalogueBaseURL(defaults));
}

bool daemonAnswers(const std::string& dataHome) {
    return ControlSocketClient::isListening(controlSocketFor(dataHome));
}

// The summary of a change, and for an install the actions that will run code of the package's
// author whenever their shortcuts run.
void printSummary(const nlohmann::json& answer) {
    std::cout << answer.value("summary", "") << "\n";
    if (const auto& runsCode = answer.value("runsCode", nlohmann::json::array());
        !runsCode.empty()) {
        std::cout << "These actions run code of the package's author:\n";
        for (const auto& action : runsCode) {
            std::cout << "  " << action.value("name", "") << " (" << action.value("pluginClass", "")
                      << ")\n";
        }
    }
}

void printSaved(const nlohmann::json& answer) {
    for (const auto& notice : answer["notices"]) {
        std::cerr << notice.get<std::string>() << "\n";
    }
    printSummary(answer);
    std::cerr << "Saved " << answer.value("document", "")
              << " (no orvexd was running; it reads the document when it starts)\n";
}

// Makes `change` on the document file itself while no daemon runs, under the daemon's lock, and
// answers what it did. Nothing when the lock turned out to be held by a daemon that now answers:
// the caller then asks it instead.
[[nodiscard]] std::optional<nlohmann::json> changeWithoutDaemon(const std::string& command,
                                                                const std::string& dataHome,
                                                                const std::string& skillID,
                                                                const StoreChange& change) {
    useDataHome(dataHome);
    const SkillManager manager = skillManager();
    std::optional<SkillFolderSnapshot> backup;
    nlohmann::json answer;
    try {
        answer = editWithoutDaemon(
            Paths::fromEnvironment(), "orvex " + command,
            [&](DataStore& store) {
                if (isValidSkillID(skillID)) {
                    backup.emplace(manager.skillsDirectory() / skillID);
                }
                nlohmann::json changed = change(manager, store);
                changed["changed"] = true;
                return changed;
            },
            [&] {
                if (backup) {
                    backup->restore();
                }
            });
    } catch (const InstanceLockError& error) {
        if (daemonAnswers(dataHome)) {
            return std::nullopt;
        }
        fail(command, error.what());
    } catch (const SyncWithheldError& error) {
        fail(command, std::string(error.what()) +
                          "; the change is saved in this machine's copy of the document only");
    } catch (const std::exception& error) {
        fail(command, error.what());
    }
    return answer;
}

// Sends a change to the running daemon and prints what it did.
[[noreturn]] void changeThroughDaemon(
    const std::string& command, const std::string& dataHome, const nlohmann::json& request,
    std::chrono::seconds answerTimeout = std::chrono::seconds(10)) {
    printSummary(askDaemon(command, dataHome, request, answerTimeout));
    std::exit(kExitDone);
}

// Makes a change in the running daemon's document, or in the document file when none runs;
// `afterSaved` then runs once the file holds the change.
[[noreturn]] void changeDocument(const std::string& command, const std::string& dataHome,
                                 const std::string& skillID, const StoreChange& offline,
                                 const nlohmann::json& request,
                                 const std::function<void()>& afterSaved = {}) {
    if (!daemonAnswers(dataHome)) {
        if (const auto answer = changeWithoutDaemon(command, dataHome, skillID, offline)) {
            if (afterSaved) {
                afterSaved();
            }
            printSaved(*answer);
            std::exit(kExitDone);
        }
    }
    changeThroughDaemon(command, dataHome, request);
}

// The package at `path`, read with this user's rights and checked before anything changes.
std::pair<std::string, Skill> readPackage(const std::string& path) {
    std::string package;
    try {
        package = readSkillPackage(path);
    } catch (const std::exception& error) {
        fail("skill install", error.what());
    }
    try {
        return {package, decodeSkillPackage(package)};
    } catch (const DocumentDecodingError& error) {
        fail("skill install",
             path + ": " + SkillError::invalidSkillData().what() + " (" + error.what() + ")");
    } catch (const std::exception& error) {
        fail("skill install", path + ": " + error.what());
    }
}

[[noreturn]] void installPackage(const std::string& dataHome, const std::string& path) {
    const std::pair<std::string, Skill> read = readPackage(path);
    const std::string& package = read.first;
    changeDocument("skill install", dataHome, read.second.id,
                   [&package](const SkillManager& manager, DataStore& store) {
                       return installSkillIntoStore(manager, store, package);
                   },
                   {{"request", "skill-install"}, {"package", package}});
}

// Downloads the catalogue's skill and installs it into the document file, no daemon running.
[[noreturn]] void downloadWithoutDaemon(const std::string& dataHome,
                                        const SkillManifest& manifest) {
    RunLoop loop;
    std::optional<Skill> installed;
    std::exception_ptr failure;
    nlohmann::json saved;
    skillManager().downloadAndInstall(
        loop, manifest,
        [&](const std::function<void(DataStore&)>& install) {
            const auto answer = changeWithoutDaemon("skill install", dataHome, manifest.id,
                                                    [&](const SkillManager&, DataStore& store) {
                                                        install(store);
                                                        OXEngine::migrateSecretsToKeychain(store);
                                                        return nlohmann::json::object();
                                                    });
            if (!answer) {
                fail("skill install", "an orvexd started meanwhile; nothing was installed");
            }
            saved = *answer;
        },
        [&](std::optional<Skill> skill, std::exception_ptr error) {
            installed = std::move(skill);
            failure = error;
            loop.stop();
        });
    loop.run();
    if (!installed) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            fail("skill install", error.what());
        }
    }
    saved.update(installedSkillAnswer(*installed));
    printSaved(saved);
    std::exit(kExitDone);
}

void addListCommand(Command& skill) {
    auto* command = skill.addSubcommand("list", "The installed skills, one a line");
    auto dataHome = addDataHomeOption(*command);
    command->callback([dataHome] {
        useDataHome(*dataHome);
        const std::vector<Skill> skills = skillManager().loadInstalledSkills();
        if (skills.empty()) {
            std::cout << "No skills are installed; `orvex skill catalogue` lists some\n";
        }
        for (const Skill& installed : skills) {
            std::cout << installed.id << "  " << installed.version << "  " << installed.name
                      << "\n";
        }
        std::exit(kExitDone);
    });
}

void addCatalogueCommand(Command& skill) {
    auto* command = skill.addSubcommand("catalogue", "The skills the catalogue offers, one a line");
    command->footer("The catalogue's server is the preference \"skillCatalogueURL\".");
    auto dataHome = addDataHomeOption(*command);
    command->callback([dataHome] {
        useDataHome(*dataHome);
        const SkillManager manager = skillManager();
        std::set<std::string> installed;
        for (const Skill& skill : manager.loadInstalledSkills()) {
            installed.insert(skill.id);
        }
        for (const SkillManifest& entry : manager.fetchRegistrySkills()) {
            std::cout << entry.id << "  " << entry.version << "  " << entry.name << ": "
                      << entry.description << (installed.contains(entry.id) ? " (installed)" : "")
                      << "\n";
        }
        std::exit(kExitDone);
    });
}

void addInstallCommand(Command& skill) {
    auto* command = skill.addSubcommand(
        "install", "Install a skill from a .oxskill file, a skill folder or the catalogue");
    command->footer(
        "Example: orvex skill install ~/Downloads/tools.oxskill   or   orvex skill install "
        "com.orvex.window-manager\n"
        "A path that exists is read as a package; otherwise the argument is a catalogue id.\n"
        "The skill's shortcuts, actions, triggers and contexts are added under new identifiers;\n"
        "nothing in the package runs as it is installed. A running orvexd takes the skill;\n"
        "without one the document file is changed in place.");
    auto dataHome = addDataHomeOption(*command);
    auto source = std::make_shared<std::string>();
    command->addOption("PATH-OR-ID", *source, "A .oxskill file, a skill folder or a catalogue id")
        ->required();
    command->callback([dataHome, source] {
        std::error_code error;
        if (std::filesystem::exists(*source, error)) {
            installPackage(*dataHome, *source);
        }
        useDataHome(*dataHome);
        const std::optional<SkillManifest> manifest = catalogueEntry(skillManager(), *source);
        if (!manifest) {
            fail("skill install", "there is no file or folder '" + *source +
                                      "', and the catalogue offers no skill with that id "
                                      "(`orvex skill catalogue` lists them)");
        }
        if (!daemonAnswers(*dataHome)) {
            downloadWithoutDaemon(*dataHome, *manifest);
        }
        changeThroughDaemon("skill install", *dataHome,
                            {{"request", "skill-install"}, {"catalogue", manifest->id}},
                            kDownloadAnswerTimeout);
    });
}

void addUninstallCommand(Command& skill) {
    auto* command = skill.addSubcommand("uninstall",
                                        "Remove what a skill's installation added to the document");
    command->footer("Example: orvex skill uninstall com.orvex.window-manager");
    auto dataHome = addDataHomeOption(*command);
    auto id = std::make_shared<std::string>();
    command->addOption("ID", *id, "The skill's id, as `orvex skill list` shows it")->required();
    command->callback([dataHome, id] {
        useDataHome(*dataHome);
        // Checked before the document is touched, so that a mistyped id changes no file; the
        // manager checks again under the lock.
        if (!skillManager().isInstalled(*id)) {
            fail("skill uninstall", SkillError::skillNotFound(*id).what());
        }
        // The credentials of the actions taken out leave the secret store once the document no
        // longer names them, as the daemon's save lets them go.
        std::set<std::string> released;
        changeDocument(
            "skill uninstall", *dataHome, *id,
            [&](const SkillManager& manager, DataStore& store) {
                const std::set<std::string> before = credentialAccounts(store.actions);
                nlohmann::json answer = uninstallSkillFromStore(manager, store, *id);
                std::ranges::set_difference(before, credentialAccounts(store.actions),
                                            std::inserter(released, released.end()));
                return answer;
            },
            {{"request", "skill-uninstall"}, {"id", *id}},
            [&released] {
                for (const std::string& account : released) {
                    SecretBackend::shared()->remove(account);
                }
            });
    });
}

void addExportCommand(Command& skill) {
    auto* command = skill.addSubcommand(
        "export", "Write shortcuts, with what they use, to a skill package (.oxskill)");
    command->footer(
        "Example: orvex skill export \"Open Mail\" \"Tidy Desktop\" --id com.example.mail "
        "--name Mail --to mail.oxskill");
    auto dataHome = addDataHomeOption(*command);
    auto names = std::make_shared<std::vector<std::string>>();
    auto fields = std::make_shared<std::map<std::string, std::string>>();
    auto output = std::make_shared<std::string>();
    command->addOption("NAME", *names, "Shortcuts to export, ignoring case")->required();
    command->addOption("--id", (*fields)["id"], "The skill's id, such as com.example.mail")
        ->required();
    command->addOption("--name", (*fields)["name"], "The skill's name (default: its id)");
    command->addOption("--version", (*fields)["version"], "The skill's version")
        ->defaultValue("1.0.0");
    command->addOption("--author", (*fields)["author"], "Who made the skill");
    command->addOption("--description", (*fields)["description"], "What the skill does");
    command->addOption("--to,-o", *output, "The package file to write (- for standard output)")
        ->required();
    command->callback([dataHome, names, fields, output] {
        if (!isValidSkillID((*fields)["id"])) {
            fail("skill export",
                 "the id '" + (*fields)["id"] +
                     "' cannot name a skill: use letters, digits, '.', '-' and '_', as in "
                     "com.example.mail",
                 kExitUsage);
        }
        if ((*fields)["name"].empty()) {
            (*fields)["name"] = (*fields)["id"];
        }
        const nlohmann::json request = {
            {"request", "skill-export"}, {"names", *names}, {"skill", *fields}};
        nlohmann::json answer;
        if (daemonAnswers(*dataHome)) {
            answer = askDaemon("skill export", *dataHome, request);
        } else {
            // Saves are atomic replacements, so the file reads whole without a lock.
            useDataHome(*dataHome);
            try {
                answer = exportSkillFromStore(skillManager(),
                                              readWithoutDaemon(Paths::fromEnvironment()), request);
            } catch (const std::exception& error) {
                fail("skill export", error.what());
            }
        }
        writeExportAnswer("skill export", answer, "package", *output);
    });
}

}  // namespace

void addSkillCommand(Command& app) {
    auto* skill = app.addSubcommand("skill", "List, install, uninstall and export skills");
    skill->requireSubcommand(1);
    addListCommand(*skill);
    addCatalogueCommand(*skill);
    addInstallCommand(*skill);
    addUninstallCommand(*skill);
    addExportCommand(*skill);
}

}  // namespace orvex::cli
