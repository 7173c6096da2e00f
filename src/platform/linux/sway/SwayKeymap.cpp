/*
 * Compiles one xkbcommon keymap in the constructor and answers each question from it. The keymap
 * does not change afterwards, so repeated calls with the same arguments agree, which lets callers
 * derive a symbol again instead of storing it. If the context or the keymap cannot be made, the
 * object still works but knows no keys: no name, no match, an empty list.
 */
#include "platform/linux/sway/SwayKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <set>

namespace orvex::sway {
namespace {

// Shift, Control, Alt, Super and their kin, the locks, and the level and group switches: keys
// that change what others type rather than typing themselves.
bool isModifierSymbol(xkb_keysym_t symbol) {
    return (symbol >= XKB_KEY_Shift_L && symbol <= XKB_KEY_Hyper_R) ||
           (symbol >= XKB_KEY_ISO_Lock && symbol <= XKB_KEY_ISO_Last_Group_Lock) ||
           symbol == XKB_KEY_Num_Lock || symbol == XKB_KEY_Mode_switch ||
           symbol == XKB_KEY_Scroll_Lock;
}

}  // namespace

struct SwayKeymap::State {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    // Both unref calls accept null, so a half-built state is released by the same path.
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
    // Layout 0, level 0 is the first layout with no modifier held. A result below 1 means no
    // symbol, and symbols[0] must not be read then.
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
            // Lowering both sides makes case irrelevant at each level: with "Q" wanted, a key
            // whose first level is q already matches.
            if (xkb_keysym_to_lower(symbols[i]) == xkb_keysym_to_lower(wanted)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<unsigned> SwayKeymap::typingKeys() const {
    std::vector<unsigned> keys;
    if (state_->keymap == nullptr) {
        return keys;
    }
    std::set<xkb_keysym_t> seen;
    const xkb_keycode_t last = xkb_keymap_max_keycode(state_->keymap);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(state_->keymap); key <= last; ++key) {
        const xkb_keysym_t* symbols = nullptr;
        // The order of the tests matters: the count guards symbols[0], and the insertion comes
        // last so that modifiers are not recorded. When two keys give the same symbol, the lower
        // key code is kept.
        if (xkb_keymap_key_get_syms_by_level(state_->keymap, key, 0, 0, &symbols) < 1 ||
            isModifierSymbol(symbols[0]) || !seen.insert(symbols[0]).second) {
            continue;
        }
        keys.push_back(key);
    }
    return keys;
}

}  // namespace orvex::sway
