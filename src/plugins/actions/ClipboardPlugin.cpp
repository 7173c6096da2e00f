#include "plugins/actions/ClipboardPlugin.h"

#include <memory>

#include "base/RunLoop.h"
#include "platform/InputSynthesizer.h"
#include "platform/Pasteboard.h"
#include "plugins/actions/DesktopActionPlugin.h"
#include "plugins/actions/DesktopChords.h"
#include "plugins/actions/PendingAction.h"

namespace orvex {
namespace {

// The clipboard's text; a clipboard that holds only other content (an image, files) fails and
// names what it holds, rather than passing on an empty text as if it were the content.
std::string clipboardText(const Pasteboard& pasteboard) {
    if (auto text = pasteboard.readString()) {
        return *text;
    }
    std::string types;
    for (const std::string& type : pasteboard.availableTypes()) {
        types.append(types.empty() ? "" : ", ");
        types.append(type);
    }
    if (types.empty()) {
        return "";
    }
    throw std::runtime_error("The clipboard holds no text (" + types + ")");
}

struct CopyWait {
    std::shared_ptr<PendingAction> pending{};
    std::shared_ptr<Pasteboard> pasteboard{};
    int64_t changeCountBefore = 0;
    RunLoop* loop = nullptr;
};

// Looks at the clipboard every poll interval until it changed or the time is up; each look is
// its own one-shot timer, so that a finished copy leaves nothing scheduled behind it.
void pollCopy(const std::shared_ptr<CopyWait>& wait, Duration left) {
    if (wait->pending->isFinished()) {
        return;
    }
    PluginResult outcome = guarded([&] {
        if (wait->pasteboard->changeCount() != wait->changeCountBefore) {
            return PluginResult::success(clipboardText(*wait->pasteboard));
        }
        if (left <= Duration::zero()) {
            return PluginResult::failure(
                "Nothing was copied: the front application did not change the clipboard");
        }
        return PluginResult::done();
    });
    if (!outcome.is<PluginResult::Done>()) {
        wait->pending->finish(std::move(outcome));
        return;
    }
    wait->loop->asyncAfter(ClipboardPlugin::copyPollInterval, [wait, left] {
        pollCopy(wait, left - ClipboardPlugin::copyPollInterval);
    });
}

}  // namespace

void ClipboardPlugin::start(const Parameters& params, const ActionContext& context,
                            ActionCompletion completion) {
    std::shared_ptr<CopyWait> copy;
    PluginResult result = guarded([&] {
        const ActionParameters reader(params);
        const std::string action = reader.choice(
            actionParameter, {"get", "set", "append", "clear", "copy", "paste"}, "get");
        const Platform& desktop = desktopOf(context);
        Pasteboard& pasteboard = *desktop.pasteboard;
        if (action == "get") {
            return PluginResult::success(clipboardText(pasteboard));
        }
        if (action == "set" || action == "append") {
            auto text = reader.text(textParameter);
            if (!text) {
                throw ParameterError(parameterMessage(textParameter, "is missing"));
            }
            const std::string separator = reader.text(separatorParameter).value_or("");
            if (action == "append") {
                const std::string before = clipboardText(pasteboard);
                text = before.empty() ? *text : before + separator + *text;
            }
            pasteboard.writeString(*text);
            return PluginResult::done();
        }
        if (action == "clear") {
            pasteboard.writeString("");
            return PluginResult::done();
        }
        const auto& chord = action == "copy" ? desktop_chords::copy : desktop_chords::paste;
        if (action == "copy") {
            copy =
                std::make_shared<CopyWait>(CopyWait{.pasteboard = desktop.pasteboard,
                                                    .changeCountBefore = pasteboard.changeCount(),
                                                    .loop = context.loop});
        }
        desktop.inputSynthesizer->pressKey(chord.keyCode, chord.flags);
        return PluginResult::done();
    });
    if (!copy || !result.is<PluginResult::Done>()) {
        completion(std::move(result));
        return;
    }
    copy->pending = PendingAction::create(std::move(completion));
    context.stop->onStop([weak = std::weak_ptr<PendingAction>(copy->pending)] {
        if (auto pending = weak.lock()) {
            pending->finish(PluginResult::done());
        }
    });
    // The application answers the keys through its own event queue: the first look comes one
    // interval later.
    context.loop->asyncAfter(copyPollInterval,
                             [copy] { pollCopy(copy, copyTimeout - copyPollInterval); });
}

}  // namespace orvex
