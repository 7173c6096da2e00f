/*
 * Gives entities of one kind distinct labels and recovers the name from a label. Labelling takes
 * two passes: the first counts each name, the second numbers the entities that need a suffix. Both
 * directions use the same suffix test, which keeps them consistent.
 */
#include "authoring/EntityLabels.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace orvex {
namespace {

// The length of a " #N" suffix that ends `text` (or of a whole "#N"), or 0.
size_t suffixLength(const std::string& text) {
    size_t digits = 0;
    while (digits < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[text.size() - 1 - digits]))) {
        ++digits;
    }
    // Text made of digits alone, such as "123", is refused by the size test before the index could
    // wrap below zero.
    if (digits == 0 || digits + 1 > text.size() || text[text.size() - 1 - digits] != '#') {
        return 0;
    }
    if (digits + 1 == text.size()) {
        return text.size();
    }
    // "Mail #2" gives 3, counting the space, while "Mail#2" gives 0.
    return text[text.size() - 2 - digits] == ' ' ? digits + 2 : 0;
}

}  // namespace

std::vector<std::string> entityLabels(const std::vector<std::string>& names) {
    std::map<std::string, size_t> counts;
    for (const std::string& name : names) {
        ++counts[name];
    }
    std::map<std::string, size_t> seen;
    std::vector<std::string> labels;
    labels.reserve(names.size());
    for (const std::string& name : names) {
        const size_t place = ++seen[name];
        // A unique name that already ends like a suffix is numbered too: "Mail #2" becomes "Mail
        // #2 #1". nameOfLabel removes one suffix and so returns "Mail #2" intact.
        if (counts[name] == 1 && !name.empty() && suffixLength(name) == 0) {
            labels.push_back(name);
        } else {
            labels.push_back((name.empty() ? "" : name + " ") + "#" + std::to_string(place));
        }
    }
    return labels;
}

std::string nameOfLabel(const std::string& label) {
    return label.substr(0, label.size() - suffixLength(label));
}

}  // namespace orvex
