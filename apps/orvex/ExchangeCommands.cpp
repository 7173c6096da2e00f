#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "BundleFile.h"
#include "DaemonClient.h"
#include "DaemonCommands.h"
#include "ExportOutput.h"
#include "OfflineDocument.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/InstanceLock.h"
#include "base/Paths.h"
#include "control/ControlSocketClient.h"
#include "control/ExchangeControlRequests.h"
#include "persistence/DataPersistence.h"
#include "persistence/ImportExport.h"

namespace orvex::cli {
namespace {

// Reads the bundle once, with this user's rights, and shows what it would bring in, naming the
// actions that run code, and asks `question` before going on; a script answers with --yes
// instead. Returns the bundle's bytes, which are what is then imported.
std::string previewAndConfirm(const std::string& file, bool yes, const std::string& question) {
    std::string data;
    try {
        data = readBundleFile(file, [&file] {
            if (::isatty(STDERR_FILENO)) {
                std::cerr << "Waiting for a program to write to " << file << "...\n";
            }
        });
    } catch (const BundleFileError& error) {
        fail("import", error.what());
    }
    ImportPreview preview;
    try {
        preview = ImportExport::previewBundle(data);
    } catch (const ImportError& error) {
        fail("import", file + ": " + error.what() +
                           (error.kind() == ImportError::Kind::invalidBundle
                                ? " (`orvex check " + file + "` lists every problem)"
                                : ""));
    }
    std::cout << file << ": " << preview.summary() << "\n";
    if (!preview.dangerousActions.empty()) {
        std::cout << "These actions run code of the file's author:\n";
        for (const auto& [name, pluginClass] : preview.dangerousActions) {
            std::cout << "  " << name << " (" << pluginClass << ")\n";
        }
    }
    if (yes) {
        return data;
    }
    if (!::isatty(STDIN_FILENO)) {
        fail("import", "give --yes to import without being asked", kExitUsage);
    }
    std::cout << question << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") {
        std::cout << "Nothing imported\n";
        std::exit(kExitDone);
    }
    return data;
}

// Sends the bundle's bytes, which the daemon merges into its document; the answer waits for
// the whole import, however long it takes.
[[noreturn]] void importThroughDaemon(const std::string& dataHome, const std::string& bundle) {
    const nlohmann::json answer = askDaemonPatiently(
        "import", dataHome, {{"request", "import"}, {"data", Base64::encode(bundle)}},
        "importing the bundle",
        "the bundle may have been imported all the same: see `orvex shortcuts` before importing "
        "it again");
    std::cout << answer.value("summary", "") << "\n";
    std::exit(kExitDone);
}

// Without a daemon the document file itself takes the bundle; a daemon that starts meanwhile is
// kept off until it is written, and one that started first gets the bundle instead.
[[noreturn]] void importIntoFile(const std::string& dataHome, const std::string& file,
                                 const std::string& bundle) {
    useDataHome(dataHome);
    nlohmann::json answer;
    try {
        answer = importWithoutDaemon(Paths::fromEnvironment(), bundle);
    } catch (const InstanceLockError& error) {
        if (ControlSocketClient::isListening(controlSocketFor(dataHome))) {
            importThroughDaemon(dataHome, bundle);
        }
        fail("import", error.what());
    } catch (const ImportError& error) {
        fail("import", file + ": " + error.what());
    } catch (const SyncWithheldError& error) {
        fail("import", std::string(error.what()) +
                           "; the import is saved in this machine's copy of the document only");
    } catch (const std::exception& error) {
        fail("import", std::string(error.what()) + "; nothing was imported");
    }
    for (const auto& notice : answer["notices"]) {
        std::cerr << notice.get<std::string>() << "\n";
    }
    std::cout << answer.value("summary", "") << "\n";
    if (answer.value("changed", false)) {
        std::cerr << "Saved " << answer.value("document", "")
                  << " (no orvexd was running; it reads the document when it starts)\n";
    }
    std::exit(kExitDone);
}

}  // namespace

void addImportCommand(Command& app) {
    auto* command =
        app.addSubcommand("import", "Import an export bundle into the document, after a preview");
    command->footer(
        "Example: orvex import ~/Downloads/mail.oxex --yes\n"
        "Everything in the file is added under new identifiers; nothing stored is replaced.\n"
        "A running orvexd takes the bundle; without one the document file is changed in place.");
    auto dataHome = addDataHomeOption(*command);
    auto file = std::make_shared<std::string>();
    auto yes = std::make_shared<bool>(false);
    command
        ->addOption(
            "FILE", *file,
            "The bundle (.oxex, .json) or earlier export (.nbex); a pipe such as <(command) "
            "is read too")
        ->required();
    command->addFlag("--yes,-y", *yes, "Import without asking after the preview");
    command->callback([dataHome, file, yes] {
        if (ControlSocketClient::isListening(controlSocketFor(*dataHome))) {
            importThroughDaemon(*dataHome, previewAndConfirm(*file, *yes,
                                                             "Import into the document of the "
                                                             "running orvexd?"));
        }
        const std::string bundle = previewAndConfirm(
            *file, *yes, "No orvexd is running: import into the document file itself?");
        importIntoFile(*dataHome, *file, bundle);
    });
}

void addExportCommand(Command& app) {
    auto* command =
        app.addSubcommand("export", "Write shortcuts of the document, or all of it, to a bundle");
    command->footer(
        "Example: orvex export \"Open Mail\" -o mail.oxex   or   orvex export --all -o "
        "everything.oxex");
    auto dataHome = addDataHomeOption(*command);
    auto names = std::make_shared<std::vector<std::string>>();
    auto all = std::make_shared<bool>(false);
    auto output = std::make_shared<std::string>();
    auto* byName = command->addOption("NAME", *names,
                                      "Shortcuts to export, with what they use, ignoring case");
    auto* everything = command->addFlag("--all", *all, "Export the whole document");
    byName->excludes(everything);
    command->addOption("-o,--output", *output, "The bundle file to write (- for standard output)")
        ->required();
    command->callback([dataHome, names, all, output] {
        if (!*all && names->empty()) {
            fail("export", "name the shortcuts to export, or give --all", kExitUsage);
        }
        nlohmann::json request = {{"request", "export"}};
        if (*all) {
            request["all"] = true;
        } else {
            request["names"] = *names;
        }
        nlohmann::json answer;
        if (ControlSocketClient::isListening(controlSocketFor(*dataHome))) {
            answer = askDaemonPatiently("export", *dataHome, request,
                                        *all ? "exporting the document" : "exporting shortcuts",
                                        "nothing was written");
        } else {
            // Saves are atomic replacements, so the file reads whole without a lock.
            useDataHome(*dataHome);
            try {
                answer = exportFromStore(readWithoutDaemon(Paths::fromEnvironment()), request,
                                         SystemClock::instance().wallNow());
            } catch (const std::exception& error) {
                fail("export", error.what());
            }
        }
        writeExportAnswer("export", answer, "bundle", *output);
    });
}

}  // namespace orvex::cli
