#include "plugins/actions/SpeechPlugin.h"

#include "platform/SpeechSynthesizer.h"
#include "plugins/actions/DesktopActionPlugin.h"
#include "plugins/actions/PendingAction.h"

namespace orvex {

void SpeechPlugin::start(const Parameters& params, const ActionContext& context,
                         ActionCompletion completion) {
    auto pending = PendingAction::create(std::move(completion));
    bool waits = false;
    std::shared_ptr<SpeechSynthesizer> speech;
    PluginResult result = guarded([&] {
        const ActionParameters reader(params);
        SpeechRequest request{.text = reader.requiredText(textParameter),
                              .voice = reader.text(voiceParameter)};
        if (auto rate = reader.integer(rateParameter, 80, 450)) {
            request.wordsPerMinute = static_cast<int>(*rate);
        }
        waits = reader.flag(waitParameter).value_or(true);
        speech = desktopOf(context).speechSynthesizer;
        // Whether it was spoken to the end or cut short by other speech, the step is done.
        speech->speak(request, [pending, waits](bool) {
            if (waits) {
                pending->finish(PluginResult::done());
            }
        });
        return PluginResult::done();
    });
    if (!waits || !result.is<PluginResult::Done>()) {
        pending->finish(std::move(result));
        return;
    }
    context.stop->onStop([weak = std::weak_ptr<PendingAction>(pending), speech] {
        if (auto pending = weak.lock(); pending && pending->finish(PluginResult::done())) {
            speech->stopSpeaking();
        }
    });
}

}  // namespace orvex
