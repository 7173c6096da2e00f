/*
 * Reads the one path given on the command line, picks the checker that fits its content, prints
 * what that checker finds and turns the result into the exit status. Setup only registers the
 * options and a callback; reading and checking happen in the callback once the arguments are
 * parsed. The three checkers return the same kind of list, so printing as text or JSON does not
 * depend on what was checked. The callback ends the process itself.
 */
#include "CheckCommand.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "ChannelSettingsCheck.h"
#include "DaemonClient.h"
#include "base/AtomicFile.h"
#include "engine/DocumentCheck.h"
#include "platform/PlatformChoice.h"
#include "platform/linux/InstalledApplications.h"
#include "skills/SkillPackage.h"
#include "skills/SkillPackageCheck.h"

namespace orvex::cli {

void addCheckCommand(Command& app) {
    auto* command = app.addSubcommand(
        "check",
        "Check a document written by hand, an export bundle, a skill package or the channel "
        "settings, and report every problem with its path");
    command->footer("Example: orvex check ~/.local/share/Orvex2/DataStore.json && orvex reload");
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    command
        ->addOption("DOCUMENT", *file,
                    "The document file (DataStore.json), an export bundle, a skill package "
                    "(a .oxskill file or a skill folder), or the channel settings "
                    "(ChannelStore.json)")
        ->required();
    command->addFlag("--json", *json, "Print the problems as JSON");
    command->callback([file, json] {
        std::string text;
        // With an error code to fill, is_directory answers false for a missing path instead of
        // throwing, so such a path goes on to readFile.
        std::error_code folder;
        try {
            // A skill folder keeps its package inside.
            text = std::filesystem::is_directory(*file, folder) ? readSkillPackage(*file)
                                                                : readFile(*file);
        } catch (const std::exception& error) {
            fail("check", error.what());
        }
        const auto isInstalled = [](const std::string& name) {
            try {
                return isApplicationInstalled(name);
            } catch (const PlatformUnavailableError&) {
                // Without the desktop's module nothing can be said either way.
                return true;
            }
        };
        // The order decides: a skill package is recognised first, then channel settings, and
        // whatever neither test claims is checked as a document. Only that last check asks which
        // applications are installed.
        const std::vector<DocumentProblem> problems =
            isSkillPackage(*file, text)          ? checkSkillPackage(text)
            : isChannelSettingsFile(*file, text) ? checkChannelSettings(text)
                                                 : checkDocument(text, isInstalled);
        if (*json) {
            nlohmann::json list = nlohmann::json::array();
            for (const DocumentProblem& problem : problems) {
                list.push_back(
                    {{"severity",
                      problem.severity == DocumentProblem::Severity::error ? "error" : "warning"},
                     {"path", problem.path},
                     {"message", problem.message}});
            }
            std::cout << nlohmann::json{{"problems", list}}.dump(2) << "\n";
        } else {
            for (const DocumentProblem& problem : problems) {
                // A problem with a path prints as "DataStore.json: error at PATH: message", one
                // without as "DataStore.json: error: message".
                std::cout << *file << ": "
                          << (problem.severity == DocumentProblem::Severity::error ? "error"
                                                                                   : "warning")
                          << (problem.path.empty() ? "" : " at " + problem.path) << ": "
                          << problem.message << "\n";
            }
            if (problems.empty()) {
                std::cout << *file << ": no problems\n";
            }
        }
        // A warning alone also gives status 1, so in the footer's example the reload does not run
        // until the list is empty.
        std::exit(problems.empty() ? kExitDone : kExitFailed);
    });
}

}  // namespace orvex::cli
