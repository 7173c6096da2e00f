#include "EarlierAppGuard.h"

#include <unistd.h>

#include "base/SystemLog.h"
#include "control/ControlSocketClient.h"
#include "control/ControlSocketServer.h"
#include "platform/AlertPresenter.h"

namespace orvex {

bool handOffToRunningDaemon(const Paths& paths) {
    const nlohmann::json request = {{"v", ControlRequestHandler::kProtocolVersion},
                                    {"request", LegacyAppDetector::kHandoffNotification},
                                    {"pid", ::getpid()}};
    try {
        const std::string answer = ControlSocketClient::request(
            ControlSocketServer::defaultPath(paths), request.dump(), std::chrono::seconds(5));
        const auto fields = nlohmann::json::parse(answer, nullptr, false);
        return fields.is_object() && fields.value("ok", false);
    } catch (const std::exception&) {
        // A daemon still starting, or one of a version without hand-offs: the refusal the
        // caller prints says enough.
        return false;
    }
}

std::optional<std::string> answerHandoff(const nlohmann::json& request) {
    if (request.value("request", "") != LegacyAppDetector::kHandoffNotification) {
        return std::nullopt;
    }
    const auto pid = request.find("pid");
    const std::string who = pid != request.end() && pid->is_number_integer()
                                ? "another orvexd (pid " + std::to_string(pid->get<int64_t>()) + ")"
                                : "another orvexd";
    SystemLog::write("orvexd", "Started again: " + who +
                                   " was started for this data home; this one goes on serving it");
    return ControlRequestHandler::success({{"pid", ::getpid()}});
}

void presentEarlierAppConflict(const Platform& platform, const char* title, const char* text,
                               const char* button, std::function<void()> closed) {
    SystemLog::write("orvexd", std::string(title) + ": " + text);
    if (!platform.alertPresenter || !platform.alertPresenter->canAsk()) {
        if (closed) {
            closed();
        }
        return;
    }
    platform.alertPresenter->present(AlertRequest{.messageText = title,
                                                  .informativeText = text,
                                                  .buttonTitles = {button},
                                                  .style = AlertStyle::warning},
                                     [closed = std::move(closed)](const AlertResponse&) {
                                         if (closed) {
                                             closed();
                                         }
                                     });
}

EarlierAppWatchSource::EarlierAppWatchSource(RunLoop& loop, const Platform& platform,
                                             const Paths& paths)
    : watch_(
          loop,
          [platform](const LegacyAppDetector::RunningApp& app) {
              SystemLog::write("orvexd", "The earlier application started (" + app.identity +
                                             ", pid " + std::to_string(app.pid) + ")");
              presentEarlierAppConflict(platform, LegacyAppDetector::kConflictTitle,
                                        LegacyAppDetector::kConflictText,
                                        LegacyAppDetector::kConflictButton);
          },
          [paths] { return LegacyAppDetector::findRunningLegacyApp(paths); }) {}

void EarlierAppWatchSource::start(OXEngine&) {
    watch_.start();
}

void EarlierAppWatchSource::stop() {
    watch_.stop();
}

}  // namespace orvex
