/*
 * Tests a creator note for blank fields and fills them from another note, treating white space as
 * empty.
 */
#include "model/ShortcutCreatorNote.h"

#include <algorithm>
#include <cctype>

namespace orvex {
namespace {

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

bool fill(std::string& field, const std::string& incoming) {
    if (!isBlank(field) || isBlank(incoming)) {
        return false;
    }
    field = incoming;
    return true;
}

}  // namespace

bool ShortcutCreatorNote::isEmpty() const {
    return isBlank(text) && isBlank(author) && isBlank(source);
}

bool ShortcutCreatorNote::fillEmptyFields(const ShortcutCreatorNote& other) {
    bool changed = fill(text, other.text);
    // The call stands left of || so that it runs even when an earlier field has changed; swapped,
    // it would be skipped.
    changed = fill(author, other.author) || changed;
    changed = fill(source, other.source) || changed;
    return changed;
}

}  // namespace orvex
