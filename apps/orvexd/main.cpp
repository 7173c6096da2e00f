// orvexd: the daemon that hosts the Orvex engine. It builds the desktop platform, runs the main
// loop on the main thread and stops cleanly on SIGINT or SIGTERM.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "DaemonOptions.h"
#include "PlatformChoice.h"
#include "SignalWatcher.h"
#include "base/Paths.h"
#include "base/RunLoop.h"
#include "base/SystemLog.h"

int main(int argc, char** argv) {
    using namespace orvex;

    DaemonOptions options;
    CLI::App app{"orvexd: hosts the Orvex automation engine"};
    app.add_option("--data-home", options.dataHome,
                   "Folder for the document and support files (default: $XDG_DATA_HOME)");
    app.add_option("--platform", options.platform, "Desktop backend: " + availablePlatformNames())
        ->default_val(options.platform);
    CLI11_PARSE(app, argc, argv);

    // Signals are taken by one watcher thread; every other thread, started after this, keeps
    // them blocked, so a Ctrl-C can never interrupt a half-written file.
    SignalWatcher signals({SIGINT, SIGTERM});

    PathRoots roots = PathRoots::fromEnvironment();
    if (!options.dataHome.empty()) {
        roots.dataHome = std::filesystem::absolute(options.dataHome);
    }
    const Paths paths(roots);

    RunLoop loop;
    Platform platform;
    try {
        platform = makePlatform(options.platform, loop);
    } catch (const std::exception& error) {
        std::cerr << "orvexd: " << error.what() << "\n";
        return EXIT_FAILURE;
    }

    const Logger log("orvexd");
    log.log(platformBanner(platform));
    log.log("Data home: " + paths.applicationSupport().string());

    signals.start([&loop](int signal) {
        loop.post([&loop, signal] {
            SystemLog::write("orvexd", std::string("Stopping on ") + strsignal(signal));
            loop.stop();
        });
    });

    loop.run();
    log.log("Stopped");
    return EXIT_SUCCESS;
}
