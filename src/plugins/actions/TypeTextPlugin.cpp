#include "plugins/actions/TypeTextPlugin.h"

#include <optional>

#include "base/RunLoop.h"
#include "platform/InputSynthesizer.h"
#include "platform/Pasteboard.h"
#include "plugins/actions/DesktopActionPlugin.h"
#include "plugins/actions/DesktopChords.h"
#include "plugins/actions/PendingAction.h"
#include "plugins/actions/TerminalWindows.h"

namespace orvex {
namespace {

size_t characterCount(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char byte : utf8) {
        count += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

struct TypeTextRequest {
    std::string text;
    bool paste = false;
    bool restore = true;
};

TypeTextRequest readRequest(const Parameters& params) {
    const ActionParameters reader(params);
    auto text = reader.text(TypeTextPlugin::textParameter);
    if (!text) {
        throw ParameterError(parameterMessage(TypeTextPlugin::textParameter, "is missing"));
    }
    TypeTextRequest request{.text = std::move(*text)};
    request.paste = reader.flag(TypeTextPlugin::usePasteParameter)
                        .value_or(characterCount(request.text) >= TypeTextPlugin::pasteThreshold);
    request.restore = reader.flag(TypeTextPlugin::restoreParameter).value_or(true);
    return request;
}

}  // namespace

Action TypeTextPlugin::resultAction(std::string text) {
    return Action{
        .id = 0,
        .name = "Type action result",
        .pluginClass = std::string(pluginClass),
        .params = {{"actionType", 1}, {"text", std::move(text)}, {"usePaste", true}},
    };
}

void TypeTextPlugin::start(const Parameters& params, const ActionContext& context,
                           ActionCompletion completion) {
    std::optional<TypeTextRequest> request;
    std::shared_ptr<Pasteboard> pasteboard;
    std::optional<std::string> saved;
    int64_t written = 0;
    PluginResult result = guarded([&] {
        request = readRequest(params);
        const Platform& desktop = desktopOf(context);
        if (request->text.empty()) {
            return PluginResult::done();
        }
        // A terminal does not paste on the paste chord, so its text is typed.
        if (!request->paste || isTerminalWindow(desktop.inputSynthesizer->focusedWindowClass())) {
            desktop.inputSynthesizer->typeText(request->text);
            return PluginResult::done();
        }
        pasteboard = desktop.pasteboard;
        saved = pasteboard->readString();
        pasteboard->writeString(request->text);
        written = pasteboard->changeCount();
        desktop.inputSynthesizer->pressKey(desktop_chords::paste.keyCode,
                                           desktop_chords::paste.flags);
        return PluginResult::done();
    });
    // Only a paste that has something to put back waits; a clipboard that held no text (empty,
    // or an image this service cannot read) keeps the pasted text.
    if (!result.is<PluginResult::Done>() || !pasteboard || !request->restore || !saved) {
        completion(std::move(result));
        return;
    }
    auto pending = PendingAction::create(std::move(completion));
    auto restore = [pending, pasteboard, saved = std::move(*saved), written] {
        if (pending->isFinished()) {
            return;
        }
        // Someone copied something after the paste: theirs is newer than what we would restore.
        PluginResult outcome = guarded([&] {
            if (pasteboard->changeCount() == written) {
                pasteboard->writeString(saved);
            }
            return PluginResult::done();
        });
        pending->finish(std::move(outcome));
    };
    TimerHandle timer = context.loop->asyncAfter(restoreDelay, restore);
    // A stop puts the clipboard back at once rather than leaving the pasted text on it.
    context.stop->onStop([timer, restore]() mutable {
        timer.cancel();
        restore();
    });
}

}  // namespace orvex
