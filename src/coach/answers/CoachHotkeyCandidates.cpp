#include "coach/answers/CoachHotkeyCandidates.h"

#include <set>
#include <variant>

#include "model/KeyCodeMap.h"

namespace orvex {

std::string HotkeyChoice::displayText() const {
    return KeyCodeMap::displayString(keycode, modifiers);
}

const std::map<char, int64_t>& coachLetterKeyTable() {
    // A function-local static is initialised once even when first used from two threads.
    static const std::map<char, int64_t> table = [] {
        std::map<char, int64_t> letters;
        for (int64_t code = 0; code <= 127; ++code) {
            const std::string name = KeyCodeMap::keyName(code);
            if (name.size() != 1) {
                continue;
            }
            char letter = name[0];
            if (letter >= 'a' && letter <= 'z') {
                letter = static_cast<char>(letter - 'a' + 'A');
            }
            if (letter >= 'A' && letter <= 'Z') {
                letters.emplace(letter, code);
            }
        }
        return letters;
    }();
    return table;
}

std::vector<HotkeyChoice> hotkeyCandidates(std::string_view displayName, const DataStore& store,
                                           std::size_t limit) {
    std::set<int64_t> bound;
    for (const Launcher& launcher : store.launchers) {
        if (const auto* hotkey = std::get_if<HotkeyTrigger>(&launcher.trigger);
            hotkey && hotkey->modifiers == kCoachHotkeyModifiers) {
            bound.insert(hotkey->keycode);
        }
    }

    std::string letters;
    for (char c : displayName) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c >= 'A' && c <= 'Z') {
            letters.push_back(c);
        }
    }
    letters += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    const std::map<char, int64_t>& table = coachLetterKeyTable();
    std::vector<HotkeyChoice> choices;
    std::set<char> seen;
    for (const char letter : letters) {
        if (choices.size() >= limit) {
            break;
        }
        if (!seen.insert(letter).second) {
            continue;
        }
        const auto key = table.find(letter);
        if (key == table.end() || bound.contains(key->second)) {
            continue;
        }
        choices.push_back({key->second, kCoachHotkeyModifiers});
    }
    return choices;
}

}  // namespace orvex
