#include "HotkeyHandOff.h"

#include "platform/KeyStrokeHandOff.h"

namespace orvex {

void HotkeyHandOff::handle(const nlohmann::json& request,
                           ControlRequestHandler::Reply reply) const {
    const auto keyCode = request.find("keyCode");
    const auto modifiers = request.find("modifiers");
    if (keyCode == request.end() || !keyCode->is_number_integer() || modifiers == request.end() ||
        !modifiers->is_number_unsigned()) {
        reply(ControlRequestHandler::failure(
            "a hotkey request needs a whole keyCode and an unsigned modifiers"));
        return;
    }
    const KeyStroke stroke{keyCode->get<int64_t>(), modifiers->get<uint64_t>()};
    loop_.post([tap = tap_, stroke, reply = std::move(reply)] {
        auto* handOff = dynamic_cast<KeyStrokeHandOff*>(tap.get());
        if (handOff == nullptr) {
            reply(ControlRequestHandler::failure(
                "this desktop's hotkeys do not come through orvex hotkey"));
            return;
        }
        reply(ControlRequestHandler::success({{"fired", handOff->handOff(stroke)}}));
    });
}

}  // namespace orvex
