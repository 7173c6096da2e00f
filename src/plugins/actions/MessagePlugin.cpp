#include "plugins/actions/MessagePlugin.h"

#include <mutex>
#include <optional>
#include <vector>

#include "base/RunLoop.h"
#include "platform/AlertPresenter.h"
#include "platform/Notifier.h"
#include "plugins/actions/DesktopActionPlugin.h"
#include "plugins/actions/PendingAction.h"

namespace orvex {
namespace {

// The alert on screen, for a stop that comes while it waits for its answer.
struct ShownAlert {
    std::mutex mutex;
    std::optional<AlertPresenter::AlertID> id;
    bool stopped = false;
};

}  // namespace

void MessagePlugin::start(const Parameters& params, const ActionContext& context,
                          ActionCompletion completion) {
    std::optional<AlertRequest> alert;
    std::shared_ptr<AlertPresenter> presenter;
    PluginResult result = guarded([&] {
        const ActionParameters reader(params);
        const bool isAlert =
            reader.choice(styleParameter, {"notification", "alert"}, "notification") == "alert";
        const std::string title = reader.requiredText(titleParameter);
        const std::string message = reader.text(messageParameter).value_or("");
        const Platform& desktop = desktopOf(context);
        if (!isAlert) {
            if (reader.has(buttonsParameter)) {
                throw ParameterError(
                    parameterMessage(buttonsParameter, "is only for the style \"alert\""));
            }
            desktop.notifier->post({.title = title, .body = message});
            return PluginResult::done();
        }
        const std::string level = reader.choice(
            levelParameter, {"informational", "warning", "critical"}, "informational");
        alert = AlertRequest{
            .messageText = title,
            .informativeText = message,
            .buttonTitles = reader.texts(buttonsParameter).value_or(std::vector<std::string>{}),
            .style = level == "warning"    ? AlertStyle::warning
                     : level == "critical" ? AlertStyle::critical
                                           : AlertStyle::informational,
        };
        for (const std::string& button : alert->buttonTitles) {
            if (button.empty()) {
                throw ParameterError(parameterMessage(buttonsParameter, "has an empty title"));
            }
        }
        presenter = desktop.alertPresenter;
        return PluginResult::done();
    });
    if (!alert || !result.is<PluginResult::Done>()) {
        completion(std::move(result));
        return;
    }

    auto pending = PendingAction::create(std::move(completion));
    auto shown = std::make_shared<ShownAlert>();
    std::vector<std::string> buttons = alert->buttonTitles;
    if (buttons.empty()) {
        buttons.push_back("OK");
    }
    // Alerts belong to the main thread. An alert closed without a button (its window closed, the
    // session ended) stops the shortcut: the steps after it were waiting for an answer.
    context.loop->post(
        [pending, shown, presenter, request = std::move(*alert), buttons = std::move(buttons)] {
            auto answered = [pending, buttons](const AlertResponse& response) {
                if (response.buttonIndex && *response.buttonIndex < buttons.size()) {
                    pending->finish(PluginResult::success(buttons[*response.buttonIndex]));
                } else {
                    pending->finish(PluginResult::stop());
                }
            };
            std::lock_guard lock(shown->mutex);
            if (shown->stopped) {
                return;
            }
            shown->id = presenter->presentDismissible(request, std::move(answered));
        });
    context.stop->onStop([weak = std::weak_ptr<PendingAction>(pending), shown, presenter] {
        std::optional<AlertPresenter::AlertID> id;
        {
            std::lock_guard lock(shown->mutex);
            shown->stopped = true;
            id = shown->id;
        }
        if (auto pending = weak.lock()) {
            pending->finish(PluginResult::done());
        }
        if (id) {
            presenter->dismiss(*id);
        }
    });
}

}  // namespace orvex
