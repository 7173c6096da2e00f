// orvexd: the daemon that hosts the Orvex engine. It builds the desktop platform and the engine,
// runs the main loop on the main thread, prints the activity log as it grows, re-reads the
// document on SIGHUP, and stops the engine and then the loop cleanly on SIGINT or SIGTERM.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "DaemonOptions.h"
#include "DocumentBanner.h"
#include "DocumentHosting.h"
#include "EarlierAppGuard.h"
#include "HotkeyHandOff.h"
#include "McpHosting.h"
#include "ServiceNotifier.h"
#include "SystemServices.h"
#include "TrayHosting.h"
#include "authoring/DocumentEditRequests.h"
#include "base/AtomicFile.h"
#include "base/InstanceLock.h"
#include "base/OwnerOnlySocket.h"
#include "base/Paths.h"
#include "base/RunLoop.h"
#include "base/SignalWatcher.h"
#include "base/SystemLog.h"
#include "base/ThreadQueue.h"
#include "channels/ChannelManager.h"
#include "control/ChannelControlRequests.h"
#include "control/ControlRequestHandler.h"
#include "control/ControlSocketServer.h"
#include "control/EngineControlRequests.h"
#include "engine/ChannelManagerEventSource.h"
#include "engine/DateSchedulerEventSource.h"
#include "engine/OXEngine.h"
#include "engine/ProcessMonitorEventSource.h"
#include "engine/SystemEventMonitorEventSource.h"
#include "engine/URLSchemeEventSource.h"
#include "links/URLSchemeHandler.h"
#include "net/HttpTransfer.h"
#include "persistence/DataPersistence.h"
#include "persistence/LegacyAppDetector.h"
#include "platform/PlatformChoice.h"
#include "platform/linux/LinuxClockEvents.h"
#include "secrets/KeychainSecretBackend.h"
#include "secrets/SecretBackend.h"
#include "skills/SkillControlRequests.h"
#include "triggers/DateScheduler.h"
#include "triggers/DateTriggerCalendar.h"
#include "triggers/ProcessMonitor.h"
#include "triggers/SystemEventMonitor.h"

namespace {
// How long a stopping daemon waits for the runs it stopped to end.
constexpr auto kRunsWindDown = std::chrono::seconds(5);

// Turns the stopped loop again until every web transfer has reported its end, at most `limit`.
bool waitForTransfers(orvex::RunLoop& loop, orvex::Duration limit) {
    if (orvex::HttpTransfer::unfinishedCount() == 0) {
        return true;
    }
    const orvex::MonotonicTime deadline = loop.clock().now() + limit;
    orvex::TimerHandle check =
        loop.scheduleRepeating(std::chrono::milliseconds(10), [&loop, deadline] {
            if (orvex::HttpTransfer::unfinishedCount() == 0 || loop.clock().now() >= deadline) {
                loop.stop();
            }
        });
    loop.run();
    check.cancel();
    return orvex::HttpTransfer::unfinishedCount() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvex;

    DaemonOptions options;
    CLI::App app{"orvexd: hosts the Orvex automation engine"};
    app.add_option("--data-home", options.dataHome,
                   "Folder for the document and support files (default: $XDG_DATA_HOME)");
    app.add_option("--platform", options.platform, "Desktop backend: " + availablePlatformNames())
        ->default_val(options.platform);
    app.add_option("--shortcuts-command", options.shortcutsCommand,
                   "The Shortcuts command-line tool the shortcuts_* bridge tools run")
        ->default_val(options.shortcutsCommand);
    app.add_option("--answer-alerts", options.alertAnswers,
                   "On the simulated desktop: the button indexes that answer the next alerts")
        ->delimiter(',');
    app.set_version_flag("--version", std::string("orvexd ") + ORVEX_VERSION);
    CLI11_PARSE(app, argc, argv);

    // Signals are taken from a descriptor the main loop watches; every thread, started after
    // this, keeps them blocked, so a Ctrl-C can never interrupt a half-written file.
    SignalWatcher signals({SIGINT, SIGTERM, SIGHUP});

    PathRoots roots = PathRoots::fromEnvironment();
    if (!options.dataHome.empty()) {
        roots.dataHome = std::filesystem::absolute(options.dataHome);
    }
    const Paths paths(roots);

    // One daemon per data home: a second one would share the document and take over the first
    // one's sockets. `orvex import` takes the same lock while it writes the document itself.
    std::optional<InstanceLock> instance;
    try {
        prepareOwnerOnlyFolder(paths.supportFolder());
        createPrivateFolder(paths.documentFolder());
        instance.emplace(LegacyAppDetector::instanceLockFile(paths));
    } catch (const InstanceLockError& error) {
        const bool handedOff = handOffToRunningDaemon(paths);
        std::cerr << "orvexd: " << error.what() << (handedOff ? "; told it of this start" : "")
                  << "\n";
        return EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::cerr << "orvexd: " << error.what() << "\n";
        return EXIT_FAILURE;
    }

    RunLoop loop;
    ConnectedPlatform connected;
    try {
        connected =
            connectPlatform(options.platform, loop, PlatformSettings{paths, options.alertAnswers});
    } catch (const std::exception& error) {
        std::cerr << "orvexd: " << error.what() << "\n";
        return EXIT_FAILURE;
    }
    const Platform& platform = connected.platform;

    const Logger log("orvexd");
    log.log(platformServicesLine(connected));
    if (!connected.session.empty()) {
        log.log("Session: " + connected.session);
    }
    for (const std::string& line : unavailableServiceLines(connected)) {
        log.log(line);
    }
    log.log("Data home: " + paths.applicationSupport().string());
    log.log("Secrets are kept in the " + platform.secretStore->backendName() + " store");
    for (const std::string& line : systemServiceNotes(platform)) {
        log.log(line);
    }
    if (const auto clock = std::dynamic_pointer_cast<LinuxClockEvents>(platform.clockEvents)) {
        // The calendar library reads the machine's zone its own way, and not every way TZ can
        // name one; the daemon's schedules follow the zone the clock watch reads.
        DateTriggerCalendar::useDefaultTimeZone(clock->timeZoneID());
        log.log(clock->unavailableReason()
                    ? "The time zone is " + clock->timeZoneID() + "; " + *clock->unavailableReason()
                    : "The time zone is " + clock->timeZoneID() +
                          "; clock and zone changes are watched");
    }

    // Credentials taken out of the document go to the platform's secret store; the engine moves
    // plaintext ones there as it is built, so the store must be in place first.
    // The action plug-ins and the channels still read the process-wide back end; the engine and
    // the document's files are handed this one.
    const auto secrets = std::make_shared<KeychainSecretBackend>(platform.secretStore);
    SecretBackend::setShared(secrets);
    // Shortcut runs, and control requests that carry a file, run on this pool; it outlives the
    // engine and everything else that posts to it.
    ConcurrentPool runs("orvex.global.user-initiated",
                        std::max(4u, std::thread::hardware_concurrency()));

    const DocumentHosting documents = DocumentHosting::create(paths, platform, loop, secrets);
    OXEngineConfiguration configuration;
    configuration.storage = documents.storage;
    configuration.worker = &runs;
    configuration.secrets = secrets;
    // An earlier application installed here may hold some of the same hotkeys. The user is told,
    // and the engine starts all the same: each hotkey it cannot take is named in its log.
    if (const auto earlier = LegacyAppDetector::findRunningLegacyApp(paths)) {
        log.log("The earlier application runs (" + earlier->identity + ", pid " +
                std::to_string(earlier->pid) + ")");
        presentEarlierAppConflict(platform, LegacyAppDetector::kConflictTitle,
                                  LegacyAppDetector::kConflictText,
                                  LegacyAppDetector::kConflictButton);
    }
    std::shared_ptr<OXEngine> engine = OXEngine::create(loop, platform, paths, configuration);
    holdSleepForRuns(platform, engine);
    for (const std::string& line : documentBanner(*documents.persistence, engine->dataStore())) {
        log.log(line);
    }
    log.log("Debug log: " + (engine->debugLog().folder() / DebugLog::kEngineFileName).string());
    // The sources start in the order they are added, after the engine's own keyboard tap: the
    // applications first, so that the contexts see the front application, then the machine's
    // power and network events, then the schedules of date launchers.
    engine->addEventSource(
        std::make_shared<ProcessMonitorEventSource>(ProcessMonitor::create(platform.workspace)));
    engine->addEventSource(std::make_shared<SystemEventMonitorEventSource>(
        SystemEventMonitor::create(loop, platform.powerEvents, platform.networkEvents)));
    auto dates = std::make_shared<DateSchedulerEventSource>(
        DateScheduler::create(loop, platform.alertPresenter));
    dates->onReplanned = [&log](std::string_view reason) {
        log.log("Date launchers planned again: " + std::string(reason));
    };
    engine->addEventSource(dates);
    engine->addEventSource(documents.cloudEvents);
    engine->addEventSource(std::make_shared<EarlierAppWatchSource>(loop, platform, paths));

    // Links reach the daemon through `orvex url`, over a socket only this user can reach; the
    // handler acts on them on the main loop.
    const auto links = URLSchemeHandler::create(platform.secretStore);
    engine->addEventSource(std::make_shared<URLSchemeEventSource>(links));
    // Chat channels and the local webhook run shortcuts by name for their allowed senders.
    const auto channels = ChannelManager::create(loop, ChannelManager::defaultStoreFile(paths));
    engine->addEventSource(std::make_shared<ChannelManagerEventSource>(channels));
    // A reload, by request or SIGHUP, reads the channel settings again too, and restarts only
    // the adapters whose settings changed.
    const auto reloadChannels = [&log, channels] {
        const ChannelReload reload = channels->reload();
        if (!reload.unreadable) {
            std::string restarted;
            for (const std::string& adapter : reload.restarted) {
                restarted += (restarted.empty() ? "" : ", ") + adapter;
            }
            log.log("Read the channel settings again" +
                    (restarted.empty() ? std::string() : "; restarted " + restarted));
        }
        return channelReloadFields(reload);
    };
    // Every link is logged with what it did, so that a link that did nothing is seen to.
    const auto openLink = [&log, links](const std::string& url) {
        const URLOutcome outcome = links->handleURL(url);
        log.log("Link: " + outcome.text);
        return outcome;
    };
    EngineControlRequests engineRequests(
        loop, engine,
        DaemonFacts{.version = ORVEX_VERSION,
                    .platform = platformBanner(platform),
                    .secretStore = platform.secretStore->backendName(),
                    .documentFolder =
                        [persistence = documents.persistence] {
                            return persistence->dataDirectory().string();
                        },
                    .sockets = {{"control", ControlSocketServer::defaultPath(paths).string()}},
                    .session = connected.session,
                    .services = connected.services,
                    .reloadChannels = reloadChannels},
        runs, openLink);
    SkillControlRequests skillRequests(loop, engine, paths, platform.userDefaults);
    DocumentEditRequests documentRequests(loop, engine);
    ChannelControlRequests channelRequests(loop, channels);
    const HotkeyHandOff hotkeys(loop, platform.keyboardTap);
    const ControlRequestHandler controlRequests(
        [&loop, openLink](const std::string& url) {
            loop.post([openLink, url] { openLink(url); });
        },
        [&loop, weak = std::weak_ptr<OXEngine>(engine)](const std::optional<std::string>& name,
                                                        ControlRequestHandler::Reply reply) {
            loop.post([weak, name, reply = std::move(reply)] {
                const auto engine = weak.lock();
                const bool known =
                    !engine || engine->handleOrvexControl(name ? "stopByName" : "stopAll", name);
                reply(known ? std::string(ControlRequestHandler::kOk)
                            : ControlRequestHandler::noSuchShortcut(name.value_or("")));
            });
        },
        [&engineRequests, &skillRequests, &documentRequests, &channelRequests, &hotkeys](
            const nlohmann::json& request, ControlRequestHandler::Reply reply) {
            if (auto handedOff = answerHandoff(request)) {
                reply(std::move(*handedOff));
                return;
            }
            if (HotkeyHandOff::handles(request)) {
                hotkeys.handle(request, std::move(reply));
                return;
            }
            if (SkillControlRequests::handles(request)) {
                skillRequests.handle(request, std::move(reply));
                return;
            }
            if (DocumentEditRequests::handles(request)) {
                documentRequests.handle(request, std::move(reply));
                return;
            }
            if (ChannelControlRequests::handles(request)) {
                channelRequests.handle(request, std::move(reply));
                return;
            }
            engineRequests.handle(request, std::move(reply));
        });
    ControlSocketServer controlSocket(
        loop, ControlSocketServer::defaultPath(paths),
        [&controlRequests](std::string_view line, ControlSocketServer::Reply reply) {
            controlRequests.answer(line, reply);
        });
    // A request that carries a file (an import, a skill package) is read off the loop.
    controlSocket.answerLongRequestsOn(runs);
    try {
        controlSocket.start();
        log.log("Links are taken on " + controlSocket.path().string());
    } catch (const ControlSocketError& error) {
        log.log(std::string("Links are not available: ") + error.what());
    }
    const Logger activity("Activity");
    const Subscription activityLines =
        engine->observeLogEntries([&activity, &engineRequests](const OXEngine::LogEntry& entry) {
            engineRequests.noteLogEntryAppended();
            activity.log(entry.shortcutName + ": " + entry.message +
                         (entry.isError ? " (error)" : ""));
        });

    McpHosting mcp(loop, engine, paths, platform, options.shortcutsCommand);
    mcp.start();
    const TrayHosting tray(loop, engine, platform,
                           options.dataHome.empty() ? std::string() : roots.dataHome.string(), runs,
                           log);

    signals.start(loop, [&loop, &mcp, &log, reloadChannels,
                         weak = std::weak_ptr<OXEngine>(engine)](int signal) {
        if (signal == SIGHUP) {
            // The service manager's reload: the document is read again, the daemon goes on.
            if (auto engine = weak.lock()) {
                ServiceNotifier::reloading();
                const DocumentReload reload = engine->reloadFromDisk();
                log.log(reload.result == DocumentReload::Result::unreadable
                            ? "The document does not decode (the activity log says where it was "
                              "set aside); kept the one in memory on SIGHUP"
                            : "Read the document again on SIGHUP");
                reloadChannels();
                ServiceNotifier::ready();
            }
            return;
        }
        SystemLog::write("orvexd", std::string("Stopping on ") + strsignal(signal));
        ServiceNotifier::stopping();
        mcp.stop();
        if (auto engine = weak.lock(); engine && engine->isRunning()) {
            engine->stop();
        }
        // Queued behind what stop() queued, so that its last log entry is still printed.
        loop.post([&loop] { loop.stop(); });
    });

    ServiceNotifier::ready();
    loop.run();
    controlSocket.stop();
    // Runs the stop cut short end on the pool and then post to the loop: they must be done
    // before the loop goes. One that will not end is left to the process's end rather than let
    // it post into freed memory.
    if (!runs.waitUntilIdle(kRunsWindDown)) {
        log.log("Stopped, leaving shortcuts that did not end within 5 seconds");
        std::_Exit(EXIT_SUCCESS);
    }
    // Web requests the stop cancelled (a channel's poll or reply, a web action) still hand their
    // end to the loop: it turns until they have, before it goes.
    if (!waitForTransfers(loop, kRunsWindDown)) {
        log.log("Stopped, leaving web requests that did not end within 5 seconds");
        std::_Exit(EXIT_SUCCESS);
    }
    engine.reset();
    log.log("Stopped");
    return EXIT_SUCCESS;
}
