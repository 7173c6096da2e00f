#include "simulate/Simulation.h"

#include <fmt/format.h>

#include <stdexcept>

#include "base/DateFormats.h"
#include "base/Overloaded.h"
#include "base/Utf8.h"
#include "engine/DateSchedulerEventSource.h"
#include "engine/OXEngine.h"
#include "engine/ProcessMonitorEventSource.h"
#include "engine/SystemEventMonitorEventSource.h"
#include "engine/URLSchemeEventSource.h"
#include "links/URLSchemeHandler.h"
#include "platform/fake/FakeDesktop.h"
#include "simulate/OutsideActions.h"
#include "simulate/SimulatedCalendar.h"
#include "triggers/DateScheduler.h"
#include "triggers/ProcessMonitor.h"
#include "triggers/SystemEventMonitor.h"

namespace orvex::simulate {

namespace {

constexpr const char* kBusyHint =
    "a shortcut or step that repeats until stopped never lets the simulation move on";

// Names from the script or the document, quoted and cut short enough for an error line.
std::string quoted(const std::string& text) {
    constexpr size_t kLongest = 60;
    std::string shown(utf8PrefixOfBytes(text, kLongest));
    if (shown.size() < text.size()) {
        shown += "...";
    }
    return nlohmann::json(shown).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Duration secondsBetween(WallTime from, WallTime to) {
    return std::chrono::duration_cast<std::chrono::seconds>(to - from);
}

}  // namespace

Simulation::Simulation(DataStore document, const std::filesystem::path& scratchHome,
                       SimulationSettings settings, SimulationReport::Output output)
    : settings_(std::move(settings)), clock_(settings_.start), report_(clock_, std::move(output)) {
    useTimeZone(settings_.timeZone);
    report_.setTimeZone(settings_.timeZone);
    useLocale(settings_.locale);

    if (!isWithinSimulatedTime(settings_.start)) {
        throw std::invalid_argument(std::string("the simulated clock runs ") + kSimulatedTimeRange);
    }

    platform_ = fake::makeFakePlatform(loop_, &desktop_);
    desktop_->journal().setKeepsRecords(false);
    desktop_->journal().setObserver([this](const fake::JournalEntry& entry) {
        report_.journal(entry);
        if (std::holds_alternative<fake::journal::AlertShown>(entry)) {
            // The desktop holds its lock while it reports; the answer comes right after.
            loop_.post([this] { answerQueuedAlert(); });
        }
    });

    OXEngineConfiguration configuration;
    configuration.worker = &loop_;
    configuration.storage.loadAtStart = [document = std::move(document)]() mutable {
        return std::move(document);
    };
    configuration.storage.save = [this](const DataStore& store) {
        if (settings_.save) {
            settings_.save(store);
        }
        report_.saved(static_cast<bool>(settings_.save));
    };
    // The debug lines are shown when asked for and never kept: a simulation leaves no file.
    configuration.debugLogWritesFile = false;
    if (settings_.debugLog) {
        configuration.onDebugLine = [this](std::string_view line) { report_.debugLine(line); };
    }
    PathRoots roots;
    roots.dataHome = scratchHome / "data";
    roots.stateHome = scratchHome / "state";
    roots.configHome = scratchHome / "config";
    const Paths paths(roots);
    engine_ = OXEngine::create(loop_, platform_, paths, std::move(configuration));
    // Programs, the network and the user's files lie outside the simulated desktop: actions that
    // would reach them are reported, never carried out.
    simulateOutsideActions(*engine_->pluginRunner(), [this](std::string_view pluginClass,
                                                            const nlohmann::ordered_json& details) {
        report_.outsideAction(pluginClass, details);
    });
    observing_.push_back(engine_->observeLogEntries(
        [this](const OXEngine::LogEntry& entry) { report_.logEntry(entry); }));
    observing_.push_back(
        engine_->observeRunsStarted([this](const Shortcut& shortcut, const RunOrigin& origin) {
            report_.runStarted(shortcut, origin);
        }));
    observing_.push_back(engine_->observeRunsFinished(
        [this](const Shortcut& shortcut, const ExecutionOutcome& outcome) {
            report_.runFinished(shortcut, outcome);
        }));
    observing_.push_back(
        engine_->observeShortcutErrors([this](EntityID, const std::string&, const std::string&) {
            if (const auto& prompt = engine_->pendingCoachPrompt()) {
                report_.coachPrompt(*prompt);
            }
        }));
    observing_.push_back(engine_->observePersistFailures(
        [this](const std::exception& error) { report_.saveFailed(error.what()); }));

    // The sources the daemon attaches, in its order. The reachability probe runs on the main
    // loop and answers from the script: a simulation never reaches out to the network.
    engine_->addEventSource(
        std::make_shared<ProcessMonitorEventSource>(ProcessMonitor::create(platform_.workspace)));
    auto system =
        SystemEventMonitor::create(loop_, platform_.powerEvents, platform_.networkEvents, loop_);
    system->setProbe([this](const std::string&, Duration) { return probeAnswer_.value_or(false); });
    engine_->addEventSource(std::make_shared<SystemEventMonitorEventSource>(system));
    engine_->addEventSource(std::make_shared<DateSchedulerEventSource>(
        DateScheduler::create(loop_, platform_.alertPresenter)));
    links_ = URLSchemeHandler::create(platform_.secretStore);
    engine_->addEventSource(std::make_shared<URLSchemeEventSource>(links_));

    driver_.setBusyLimit(settings_.busyLimit);
}

Simulation::~Simulation() {
    // What is still queued is dropped with the loop; the engine's closures hold it weakly.
    desktop_->journal().setObserver({});
    observing_.clear();
    engine_.reset();
    OXEngine::resetShared();
}

void Simulation::play(const SimulationScript& script) {
    const std::vector<SimulationStep>& steps = script.steps;
    size_t next = 0;
    // Permissions set at the top of the script are how the machine is when the engine starts,
    // so that a script can show an engine that starts without them.
    for (; next < steps.size() && std::holds_alternative<step::SetPermission>(steps[next].event);
         ++next) {
        report_.step(steps[next]);
        perform(steps[next]);
    }
    try {
        driver_.runUntilIdle();
    } catch (const LoopBusyError& error) {
        throw std::runtime_error(std::string("the engine never came to rest after starting: ") +
                                 error.what() + "; " + kBusyHint);
    }
    for (; next < steps.size(); ++next) {
        const SimulationStep& step = steps[next];
        report_.step(step);
        if (poweredOffOnLine_) {
            throw SimulationStepError(
                step.line, fmt::format("the machine was shut down on line {}", *poweredOffOnLine_));
        }
        try {
            perform(step);
            driver_.runUntilIdle();
        } catch (const LoopBusyError& error) {
            throw SimulationStepError(step.line, std::string("the engine is ") + error.what() +
                                                     " in one step; " + kBusyHint);
        }
        if (alertError_) {
            throw *alertError_;
        }
    }
    if (!queuedAnswers_.empty()) {
        throw SimulationStepError(queuedAnswers_.front().line, "no alert appeared for this answer");
    }
    report_.end(steps.size());
}

void Simulation::perform(const SimulationStep& step) {
    std::visit(Overloaded{
                   [&](const step::Key& key) { pressKey(step, key); },
                   [&](const step::Launch& launch) { this->launch(step, launch); },
                   [&](const step::Activate& activate) {
                       desktop_->activateApplication(runningApplication(step, activate.name));
                   },
                   [&](const step::Quit& quit) {
                       desktop_->quitApplication(runningApplication(step, quit.name));
                   },
                   [&](const step::Power& power) { changePower(step, power.change); },
                   [&](const step::Network& network) { changeNetwork(network.reachable); },
                   [&](const step::Advance& advance) { this->advance(step, advance.by); },
                   [&](const step::SetClock& change) { setClock(step, change); },
                   [&](const step::ClickPalette& click) { clickPalette(step, click); },
                   [&](const step::OpenURL& link) {
                       // Links arrive from other applications through the main loop.
                       loop_.post([links = links_, url = link.url] { links->handleURL(url); });
                   },
                   [&](const step::AnswerAlert& answer) { answerAlert(step, answer); },
                   [&](const step::SetPermission& permission) {
                       desktop_->setPermission(permission.permission, permission.granted);
                   },
                   [&](const step::SetPasteboard& copy) { desktop_->copyText(copy.text); },
               },
               step.event);
}

void Simulation::launch(const SimulationStep& step, const step::Launch& launch) {
    if (desktop_->pidOfApplication(launch.application.name)) {
        throw SimulationStepError(
            step.line,
            "an application named " + quoted(launch.application.name) + " is already running");
    }
    desktop_->launchApplication(launch.application, launch.activate);
}

void Simulation::changePower(const SimulationStep& step, step::PowerChange change) {
    switch (change) {
        case step::PowerChange::sleep:
            if (asleep_) {
                throw SimulationStepError(step.line, "the machine is asleep already");
            }
            desktop_->sleep();
            asleep_ = true;
            break;
        case step::PowerChange::wake:
            if (!asleep_) {
                throw SimulationStepError(step.line, "the machine is not asleep");
            }
            asleep_ = false;
            desktop_->wake();
            break;
        case step::PowerChange::powerOff:
            desktop_->powerOff();
            poweredOffOnLine_ = step.line;
            break;
    }
}

void Simulation::changeNetwork(bool reachable) {
    // The probe this change starts runs inside this step, so the answer is dropped once the
    // machine is idle again.
    probeAnswer_ = reachable;
    desktop_->changeNetworkConfiguration();
    driver_.runUntilIdle();
    probeAnswer_.reset();
}

void Simulation::advance(const SimulationStep& step, Duration by) {
    if (const auto problem = clockMoveProblem(by)) {
        throw SimulationStepError(step.line, *problem);
    }
    if (asleep_) {
        // A sleeping machine's timers count elapsed time, which does not pass while it sleeps:
        // only the date moves on, and what is due fires after waking.
        clock_.setWallTime(clock_.wallNow() + std::chrono::duration_cast<WallTime::duration>(by));
    } else {
        driver_.advance(by);
    }
}

void Simulation::pressKey(const SimulationStep& step, const step::Key& key) {
    const bool held = desktop_->heldKeys().contains(key.keyCode);
    switch (key.action) {
        case step::KeyAction::down:
            desktop_->setModifierFlags(key.flags);
            desktop_->keyDown(key.keyCode);
            break;
        case step::KeyAction::up:
            if (!held) {
                throw SimulationStepError(step.line,
                                          fmt::format("key {} is not down", key.keyCode));
            }
            desktop_->setModifierFlags(key.flags);
            desktop_->keyUp(key.keyCode);
            break;
        case step::KeyAction::repeat:
            if (!held) {
                throw SimulationStepError(
                    step.line,
                    fmt::format("key {} is not down; a key repeats only while it is held",
                                key.keyCode));
            }
            desktop_->setModifierFlags(key.flags);
            desktop_->autorepeat(key.keyCode);
            break;
        case step::KeyAction::press:
            desktop_->pressChord(key.keyCode, key.flags);
            break;
    }
}

int32_t Simulation::runningApplication(const SimulationStep& step, const std::string& name) const {
    const std::optional<int32_t> pid = desktop_->pidOfApplication(name);
    if (!pid) {
        throw SimulationStepError(step.line, "no running application is named " + quoted(name));
    }
    return *pid;
}

void Simulation::setClock(const SimulationStep& step, const step::SetClock& change) {
    if (change.date && !isWithinSimulatedTime(*change.date)) {
        throw SimulationStepError(step.line,
                                  std::string("the simulated clock runs ") + kSimulatedTimeRange);
    }
    // The machine reports each change as a real one does, and the engine reacts to the reports:
    // date launchers wait on timers that count elapsed time, and are planned again.
    if (change.timeZone) {
        try {
            useTimeZone(*change.timeZone);
        } catch (const std::invalid_argument& error) {
            throw SimulationStepError(step.line, error.what());
        }
        report_.setTimeZone(*change.timeZone);
        desktop_->changeTimeZone(*change.timeZone);
    }
    if (change.date) {
        clock_.setWallTime(*change.date);
        desktop_->clockWasSet();
    }
}

void Simulation::clickPalette(const SimulationStep& step, const step::ClickPalette& click) {
    std::vector<PanelId> showing;
    for (const fake::FakePanel& panel : desktop_->visiblePanels()) {
        if (click.palette && panel.options.title != *click.palette) {
            continue;
        }
        for (const PanelButton& button : panel.content.buttons) {
            if (button.identifier == click.button) {
                showing.push_back(panel.id);
                break;
            }
        }
    }
    const std::string where =
        click.palette ? " on a palette titled " + quoted(*click.palette) : " on a visible palette";
    if (showing.empty()) {
        throw SimulationStepError(step.line, "no button " + quoted(click.button) + where);
    }
    if (showing.size() > 1) {
        throw SimulationStepError(
            step.line, fmt::format("the button {} is shown on {} palettes; name one with "
                                   "\"palette\"",
                                   quoted(click.button), showing.size()));
    }
    desktop_->clickPanelButton(showing.front(), click.button);
}

void Simulation::answerAlert(const SimulationStep& step, const step::AnswerAlert& answer) {
    queuedAnswers_.push_back(QueuedAnswer{answer.button, step.line});
    answerQueuedAlert();
    if (alertError_) {
        throw *alertError_;
    }
}

void Simulation::answerQueuedAlert() {
    const std::vector<AlertRequest> alerts = desktop_->pendingAlerts();
    if (alerts.empty() || queuedAnswers_.empty() || alertError_) {
        return;
    }
    const QueuedAnswer answer = queuedAnswers_.front();
    queuedAnswers_.pop_front();
    // An alert without button titles shows a single "OK".
    const size_t buttons = std::max<size_t>(1, alerts.front().buttonTitles.size());
    if (answer.button >= buttons) {
        alertError_ = SimulationStepError(
            answer.line, fmt::format("the alert {} has {} button{}; there is no button {}",
                                     quoted(alerts.front().messageText), buttons,
                                     buttons == 1 ? "" : "s", answer.button));
        return;
    }
    desktop_->answerAlert(answer.button);
}

std::optional<std::string> Simulation::clockMoveProblem(Duration by) const {
    if (secondsBetween(clock_.wallNow(), kLatestSimulatedTime) < by) {
        return std::string("the simulated clock cannot pass ") +
               formatISO8601(kLatestSimulatedTime);
    }
    if (kLongestSimulation - clock_.now().time_since_epoch() < by) {
        return std::string("a simulation cannot cover more than 200 years in all");
    }
    return std::nullopt;
}

}  // namespace orvex::simulate
