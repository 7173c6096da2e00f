/*
 * Plays a script against a document and prints each report line as JSON on standard output.
 * runSimulation checks the settings, reads the script and then the document, and runs the engine
 * in a scratch folder, while a second thread waits for interrupting signals. The two threads share
 * the scratch folder's path under a mutex. Failures are returned as a status, not exited with, so
 * that local objects clean up before the command's callback ends the process.
 */
#include "SimulateCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "base/RunLoop.h"
#include "base/SignalWatcher.h"
#include "simulate/SimulatedCalendar.h"
#include "simulate/Simulation.h"
#include "simulate/SimulationDocument.h"
#include "simulate/SimulationScript.h"

namespace orvex::cli {

namespace {

struct SimulateOptions {
    std::string document;
    std::string script;
    bool debugLog = false;
    bool save = false;
    std::string date;
    std::string timeZone = "UTC";
};

// Usage and script mistakes give kBadInput; a document that cannot be read, a failed run, save or
// output gives kFailed.
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Flushes standard output first, so that report lines already printed come before the message when
// both streams go to the same place.
int fail(int status, const std::string& message) {
    std::cout.flush();
    std::cerr << "orvex simulate: " << message << "\n";
    return status;
}

// A private folder for the engine's own files (its debug log, its support folder), removed with
// everything in it when the simulation ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        // Absolute, so that every file the engine writes lands inside it whatever TMPDIR says.
        std::string pattern = (std::filesystem::absolute(std::filesystem::temp_directory_path()) /
                               "orvex-simulate-XXXXXX")
                                  .string();
        // mkdtemp replaces the six X characters in place, so afterwards `pattern` holds the name
        // of the folder it created.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error(std::string("cannot create a scratch folder: ") +
                                     std::strerror(errno));
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        // Errors are dropped because the non-throwing overload keeps this destructor from throwing
        // while another exception unwinds.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder in its destructor while the other object still used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

simulate::SimulationScript readScript(const std::string& source) {
    if (source == "-") {
        return simulate::SimulationScript::parse(std::cin);
    }
    std::error_code error;
    // Opening a folder as a stream can succeed on Linux and fail only on reading, so it is ruled
    // out here with a clear message.
    if (std::filesystem::is_directory(source, error)) {
        throw std::runtime_error("cannot read the script " + source + ": it is a folder");
    }
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open the script " + source + ": " + std::strerror(errno));
    }
    try {
        return simulate::SimulationScript::parse(file);
    } catch (const simulate::SimulationScriptError&) {
        // Passed on with its own type, because runSimulation answers it with kBadInput, while the
        // runtime_error made below gives kFailed.
        throw;
    } catch (const std::exception& failure) {
        throw std::runtime_error("cannot read the script " + source + ": " + failure.what());
    }
}

// The options the simulation itself cannot judge: a mistake here is a usage error.
std::optional<std::string> settingsProblem(const SimulateOptions& options,
                                           simulate::SimulationSettings& settings) {
    settings.debugLog = options.debugLog;
    if (!simulate::isKnownTimeZone(options.timeZone)) {
        return "unknown time zone \"" + options.timeZone + "\"";
    }
    settings.timeZone = options.timeZone;
    if (!options.date.empty()) {
        const std::optional<WallTime> start = parseISO8601(options.date);
        // Text that does not parse and a time outside the simulated range get the same message.
        if (!start || !simulate::isWithinSimulatedTime(*start)) {
            return std::string(
                       "--date needs an ISO 8601 date and time with a zone, such as "
                       "2026-03-02T08:00:00Z, ") +
                   simulate::kSimulatedTimeRange + "; got \"" + options.date + "\"";
        }
        settings.start = *start;
    }
    return std::nullopt;
}

int runSimulation(const SimulateOptions& options) {
    // A reader that goes away (`orvex simulate ... | head`) must not kill the simulation before
    // it has cleaned up after itself; the failed writes are noticed instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Interrupted, the simulation has nothing worth finishing: the scratch folder goes, and the
    // process ends at once with the usual status for the signal. The signals are taken before any
    // thread starts, so that they reach the watcher alone. The simulation keeps this thread busy
    // to the end, so they are taken on a loop of their own thread.
    std::mutex scratchMutex;
    // Empty until the scratch folder exists. The interruption thread reads it, so it is touched
    // only under scratchMutex.
    std::optional<std::filesystem::path> scratchInUse;
    SignalWatcher interruptions({SIGINT, SIGTERM, SIGHUP});
    RunLoop interruptionLoop;
    interruptions.start(interruptionLoop, [&scratchMutex, &scratchInUse](int signal) {
        std::lock_guard lock(scratchMutex);
        if (scratchInUse) {
            std::error_code ignored;
            std::filesystem::remove_all(*scratchInUse, ignored);
        }
        // _Exit runs no destructors or exit handlers, which matters as the simulation may still be
        // running on the main thread. SIGINT, signal 2, gives status 130.
        std::_Exit(128 + signal);
    });
    std::thread interruptionThread([&interruptionLoop] { interruptionLoop.run(); });
    // Destroying a thread that is still joinable ends the process, so each return below relies on
    // this to stop the loop and join. Declared after the loop, the watcher and the scratch
    // variables, it is destroyed before them, while the thread may still use them.
    const struct LoopStopper {
        RunLoop& loop;
        std::thread& thread;
        ~LoopStopper() {
            loop.stop();
            thread.join();
        }
    } stopper{interruptionLoop, interruptionThread};

    simulate::SimulationSettings settings;
    if (const auto problem = settingsProblem(options, settings)) {
        return fail(kBadInput, *problem);
    }

    simulate::SimulationScript script;
    try {
        script = readScript(options.script);
    } catch (const simulate::SimulationScriptError& error) {
        return fail(kBadInput, error.what());
    } catch (const std::runtime_error& error) {
        return fail(kFailed, error.what());
    }

    std::optional<simulate::SimulationDocument> document;
    try {
        document = simulate::SimulationDocument::read(options.document);
    } catch (const simulate::SimulationDocumentError& error) {
        return fail(kFailed, error.what());
    }

    std::optional<std::string> saveError;
    if (options.save) {
        // Set only with --save. The error is kept for the check after the run and also rethrown to
        // the caller. A later successful save clears it, so a failure followed by a success is not
        // reported, but a failure in the last save is.
        settings.save = [&document, &saveError](const DataStore& store) {
            try {
                document->write(store);
                saveError.reset();
            } catch (const std::exception& error) {
                saveError = error.what();
                throw;
            }
        };
    }

    bool outputFailed = false;
    try {
        // Declared before the simulation, so the folder is removed only after the simulation is
        // destroyed, also when playing throws.
        const ScratchFolder scratch;
        {
            std::lock_guard lock(scratchMutex);
            scratchInUse = scratch.path();
        }
        simulate::Simulation simulation(
            document->store, scratch.path(), std::move(settings),
            [&outputFailed](const simulate::SimulationReport::Line& line) {
                // After a failed write further lines are dropped, but the simulation plays on to
                // its end, saves included.
                if (outputFailed) {
                    return;
                }
                // Indent -1 keeps each report on one line, and bytes that are not valid UTF-8 are
                // replaced instead of making dump() throw.
                std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                          << '\n';
                outputFailed = !std::cout;
            });
        simulation.play(script);
    } catch (const std::exception& error) {
        return fail(kFailed, error.what());
    }
    if (saveError) {
        return fail(kFailed, "the document could not be saved to " + document->file.string() +
                                 ": " + *saveError);
    }
    // Output is buffered, so a write error may show only at this flush; the stream is therefore
    // tested again.
    std::cout.flush();
    if (outputFailed || !std::cout) {
        return fail(kFailed, "the output could not be written");
    }
    return EXIT_SUCCESS;
}

}  // namespace

void addSimulateCommand(Command& app) {
    auto* command = app.addSubcommand(
        "simulate", "Play a script of desktop events against a document on the simulated desktop");
    command->footer("Example: orvex simulate docs/example-document.json script.jsonl");
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<SimulateOptions>();
    command
        ->addOption("DOCUMENT", options->document,
                    "A data home (its Orvex2/DataStore.json is read) or a DataStore.json file")
        ->required();
    command
        ->addOption("SCRIPT", options->script,
                    "The script, JSON Lines of desktop events; - reads standard input")
        ->required();
    command->addFlag("--debug-log", options->debugLog, "Print the engine's debug-log lines too");
    command->addFlag("--save", options->save,
                     "Write the document back when the engine saves it (never otherwise)");
    command->addOption("--date", options->date,
                       "Where the clock starts, ISO 8601 with a zone (default "
                       "2026-01-01T00:00:00Z)");
    command->addOption("--time-zone", options->timeZone, "The machine's time zone")
        ->defaultValue(options->timeZone);
    // exit() does not destroy local objects, so it is called only once runSimulation has returned
    // and its scratch folder and thread are gone.
    command->callback([options] { std::exit(runSimulation(*options)); });
}

}  // namespace orvex::cli
