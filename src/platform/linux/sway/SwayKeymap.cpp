#include "platform/linux/sway/SwayKeymap.h"

#include <xkbcommon/xkbcommon.h>

namespace orvex::sway {

struct SwayKeymap::State {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~State() {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

SwayKeymap::SwayKeymap() : state_(std::make_unique<State>()) {
    state_->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (state_->context != nullptr) {
        state_->keymap =
            xkb_keymap_new_from_names(state_->context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
}

SwayKeymap::~SwayKeymap() = default;

std::optional<std::string> SwayKeymap::symbolName(unsigned keycode) const {
    if (state_->keymap == nullptr) {
        return std::nullopt;
    }
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(state_->keymap, keycode, 0, 0, &symbols) < 1) {
        return std::nullopt;
    }
    char name[64];
    if (xkb_keysym_get_name(symbols[0], name, sizeof name) <= 0) {
        return std::nullopt;
    }
    return std::string(name);
}

bool SwayKeymap::produces(unsigned keycode, const std::string& symbolName) const {
    if (state_->keymap == nullptr) {
        return false;
    }
    const xkb_keysym_t wanted =
        xkb_keysym_from_name(symbolName.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (wanted == XKB_KEY_NoSymbol) {
        return false;
    }
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(state_->keymap, keycode, 0);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* symbols = nullptr;
        const int count =
            xkb_keymap_key_get_syms_by_level(state_->keymap, keycode, 0, level, &symbols);
        for (int i = 0; i < count; ++i) {
            if (xkb_keysym_to_lower(symbols[i]) == xkb_keysym_to_lower(wanted)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace orvex::sway
