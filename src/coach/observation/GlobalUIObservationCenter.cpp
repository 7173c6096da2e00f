#include "coach/observation/GlobalUIObservationCenter.h"

#include "coach/observation/GlobalUIObservationCapture.h"
#include "platform/Accessibility.h"
#include "platform/InputSynthesizer.h"
#include "platform/ScreenCapture.h"
#include "platform/Workspace.h"

namespace orvex {

std::shared_ptr<GlobalUIObservationCenter> GlobalUIObservationCenter::create(
    RunLoop& loop, Platform platform, Executor& captureExecutor, Duration pollingInterval) {
    return std::shared_ptr<GlobalUIObservationCenter>(
        new GlobalUIObservationCenter(loop, std::move(platform), captureExecutor, pollingInterval));
}

GlobalUIObservationCenter::GlobalUIObservationCenter(RunLoop& loop, Platform platform,
                                                     Executor& captureExecutor,
                                                     Duration pollingInterval)
    : loop_(loop),
      platform_(std::move(platform)),
      captureExecutor_(captureExecutor),
      pollingInterval_(pollingInterval > Duration::zero() ? pollingInterval
                                                          : kDefaultPollingInterval) {}

GlobalUIObservationCenter::~GlobalUIObservationCenter() {
    timer_.cancel();
}

void GlobalUIObservationCenter::start() {
    refresh();
    if (!timer_.isActive()) {
        timer_ = loop_.scheduleRepeating(pollingInterval_, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->refresh();
            }
        });
    }
    if (!isMonitoring_) {
        isMonitoring_ = true;
        changed_.emit();
    }
}

void GlobalUIObservationCenter::stop() {
    timer_.cancel();
    ++generation_;
    if (isMonitoring_) {
        isMonitoring_ = false;
        changed_.emit();
    }
}

GlobalUIObservationCenter::Capture GlobalUIObservationCenter::capture(const Platform& platform,
                                                                      WallTime now) {
    Capture result;
    result.accessibilityGranted = platform.accessibility && platform.accessibility->isTrusted();
    result.screenRecordingGranted = platform.screenCapture && platform.screenCapture->isPermitted();
    if (result.accessibilityGranted) {
        std::optional<Point> pointer;
        if (platform.inputSynthesizer) {
            try {
                pointer = platform.inputSynthesizer->pointerLocation();
            } catch (const std::exception&) {
            }
        }
        result.observation = captureGlobalUIObservation(*platform.accessibility,
                                                        platform.workspace.get(), pointer, now);
    }
    return result;
}

void GlobalUIObservationCenter::refresh() {
    if (captureInFlight_) {
        refreshAgain_ = true;
        return;
    }
    captureInFlight_ = true;
    captureExecutor_.post(
        [weak = weak_from_this(), platform = platform_, &loop = loop_, generation = generation_] {
            // The loop outlives every centre it runs, so the result can always be handed to it; a
            // centre gone meanwhile simply drops it.
            Capture result = capture(platform, loop.clock().wallNow());
            loop.post([weak, result = std::move(result), generation]() mutable {
                if (auto self = weak.lock()) {
                    self->publish(std::move(result), generation);
                }
            });
        });
}

void GlobalUIObservationCenter::publish(Capture capture, std::uint64_t generation) {
    captureInFlight_ = false;
    if (generation == generation_) {
        accessibilityGranted_ = capture.accessibilityGranted;
        screenRecordingGranted_ = capture.screenRecordingGranted;
        observation_ = std::move(capture.observation);
        changed_.emit();
    }
    if (refreshAgain_) {
        refreshAgain_ = false;
        refresh();
    }
}

void GlobalUIObservationCenter::requestAccessibilityPermission() {
    if (platform_.accessibility && !platform_.accessibility->isTrusted() &&
        !askedForAccessibility_) {
        askedForAccessibility_ = true;
        platform_.accessibility->promptForTrust();
    }
    refresh();
}

void GlobalUIObservationCenter::openAccessibilitySettings() {
    // The desktop has no settings page of its own for this; the accessibility service shows the
    // user how to switch the accessibility bus on.
    if (platform_.accessibility) {
        platform_.accessibility->promptForTrust();
    }
    refresh();
}

void GlobalUIObservationCenter::requestScreenRecordingPermission() {
    if (platform_.screenCapture && !platform_.screenCapture->isPermitted()) {
        platform_.screenCapture->requestPermission();
    }
    refresh();
}

void GlobalUIObservationCenter::openScreenRecordingSettings() {
    if (platform_.screenCapture) {
        platform_.screenCapture->requestPermission();
    }
    refresh();
}

}  // namespace orvex
