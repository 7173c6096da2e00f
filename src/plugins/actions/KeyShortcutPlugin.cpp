#include "plugins/actions/KeyShortcutPlugin.h"

#include "model/KeyCodeMap.h"
#include "platform/InputSynthesizer.h"

namespace orvex {

PluginResult KeyShortcutPlugin::perform(const ActionParameters& params,
                                        const ActionContext& context) {
    std::optional<int64_t> keyCode = params.integer(keyCodeParameter, 0, kMaxKeyCode);
    if (!keyCode) {
        if (auto name = params.text(keyParameter)) {
            keyCode = KeyCodeMap::keyCode(*name);
            if (!keyCode) {
                throw ParameterError(
                    parameterMessage(keyParameter, "names no key: \"" + *name + "\""));
            }
        }
    }
    if (!keyCode) {
        throw ParameterError(parameterMessage(keyCodeParameter, "is missing"));
    }
    const int64_t modifiers = params.integer(modifiersParameter, 0, 0xFFFFFFFF).value_or(0);
    const int64_t repeat = params.integer(repeatParameter, 1, maxRepeat).value_or(1);

    InputSynthesizer& input = *desktopOf(context).inputSynthesizer;
    // Only the modifier bits take part: the others (numeric pad, Fn) describe the recorded key
    // rather than something to hold.
    const uint64_t flags = static_cast<uint64_t>(modifiers) & KeyFlags::modifierMask;
    for (int64_t press = 0; press < repeat && !(context.stop && context.stop->stopRequested());
         ++press) {
        input.pressKey(*keyCode, flags);
    }
    return PluginResult::done();
}

}  // namespace orvex
