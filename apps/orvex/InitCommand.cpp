#include "InitCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "DaemonClient.h"
#include "OfflineDocument.h"
#include "StarterDocument.h"
#include "base/AtomicFile.h"
#include "base/InstanceLock.h"
#include "base/Paths.h"
#include "control/ControlSocketClient.h"
#include "persistence/DataPersistence.h"

namespace orvex::cli {
namespace {

void printFirstSteps(const std::filesystem::path& file) {
    std::cout << "Wrote the starter document to " << file.string() << "\n"
              << "Try first:\n"
              << "  orvex shortcuts          the three shortcuts it holds\n"
              << "  orvex run Greeting       types \"Hello from Orvex\" into the window in front\n"
              << "  Ctrl+Alt+G               does the same while gedit is in front\n"
              << "  orvex check " << file.string() << "\n"
              << "The document is explained in docs/example-document.md (installed in "
                 "/usr/share/doc/orvex).\n";
}

// The running daemon has no document file yet: the file is put where the daemon reads it, never
// over one that appeared meanwhile, and the daemon reads it again.
[[noreturn]] void initForDaemon(const std::string& dataHome) {
    const nlohmann::json status = askDaemon("init", dataHome, {{"request", "status"}});
    const nlohmann::json& document = status.at("document");
    const std::filesystem::path file =
        std::filesystem::path(document.value("folder", "")) / DataPersistence::kDataStoreFileName;
    std::error_code error;
    if (std::filesystem::exists(file, error) || error) {
        fail("init", DocumentExistsError(file).what());
    }
    for (const char* kind : {"shortcuts", "actions", "launchers", "contexts", "palettes"}) {
        if (document.value(kind, 0) != 0) {
            fail("init", "the running orvexd holds a document that is not saved yet (" +
                             std::to_string(document.value(kind, 0)) + " " + kind +
                             "); nothing was written");
        }
    }
    // Written beside the target and linked into place: link() refuses an existing name, so a
    // document the daemon saves meanwhile is never replaced.
    const std::filesystem::path temporary =
        file.parent_path() / (".orvex-init-" + std::to_string(getpid()) + ".json");
    try {
        writeFileAtomically(temporary, kStarterDocument);
    } catch (const std::exception& writeError) {
        fail("init", std::string(writeError.what()) + "; nothing was written");
    }
    const bool linked = ::link(temporary.c_str(), file.c_str()) == 0;
    const int linkError = errno;
    std::filesystem::remove(temporary, error);
    if (!linked) {
        fail("init", linkError == EEXIST
                         ? DocumentExistsError(file).what()
                         : "cannot write " + file.string() + ": " + std::strerror(linkError));
    }
    const nlohmann::json answer = askDaemon("init", dataHome, {{"request", "reload"}});
    printFirstSteps(file);
    std::cout << "orvexd read it: " << answer.at("document").value("shortcuts", 0) << " shortcuts, "
              << answer.at("document").value("launchers", 0) << " launchers\n";
    std::exit(kExitDone);
}

}  // namespace

void addInitCommand(Command& app) {
    auto* command = app.addSubcommand(
        "init", "Write a starter document into the data home, when there is none yet");
    command->footer(
        "Example: orvex init && orvex run Greeting\n"
        "An existing document is never replaced. A running orvexd reads the new one at once.");
    auto dataHome = addDataHomeOption(*command);
    command->callback([dataHome] {
        if (ControlSocketClient::isListening(controlSocketFor(*dataHome))) {
            initForDaemon(*dataHome);
        }
        useDataHome(*dataHome);
        try {
            const std::filesystem::path file =
                writeStarterWithoutDaemon(Paths::fromEnvironment(), kStarterDocument);
            printFirstSteps(file);
            std::cout << "orvexd reads it when it starts (`orvexd`, or `orvex service install` to "
                         "start it with every log-in).\n";
        } catch (const InstanceLockError&) {
            if (ControlSocketClient::isListening(controlSocketFor(*dataHome))) {
                initForDaemon(*dataHome);
            }
            fail("init", "another orvex command or an orvexd holds the document; try again");
        } catch (const std::exception& error) {
            fail("init", error.what());
        }
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
