#include "coach/observation/GlobalUIObservation.h"

#include <cctype>

#include "coach/CoachText.h"

namespace orvex {

namespace {

bool isPresent(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

std::string humanizeAXName(std::string_view name) {
    // Roles this desktop's accessibility layer has no common name for arrive as AT-SPI's own
    // words ("AT-SPI:date editor"); they read as words of the same style ("Date Editor").
    constexpr std::string_view kAtspiPrefix = "AT-SPI:";
    if (name.starts_with(kAtspiPrefix)) {
        name.remove_prefix(kAtspiPrefix.size());
        std::string readable(name);
        for (size_t i = 0; i < readable.size(); ++i) {
            if (i == 0 || readable[i - 1] == ' ') {
                readable[i] =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(readable[i])));
            }
        }
        return readable;
    }
    if (name.starts_with("AX")) {
        name.remove_prefix(2);
    }
    std::string readable;
    readable.reserve(name.size() + 4);
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]))) {
            readable.push_back(' ');
        }
        readable.push_back(static_cast<char>(c));
    }
    return readable;
}

std::string GlobalUIObservation::sourceLabel() const {
    return source == Source::pointer ? "pointer" : "keyboard focus";
}

std::string GlobalUIObservation::roleLabel() const {
    return humanizeAXName(role);
}

std::string GlobalUIObservation::displayTitle() const {
    for (const auto* candidate : {&title, &elementDescription, &value, &help}) {
        if (isPresent(*candidate)) {
            return **candidate;
        }
    }
    return roleLabel();
}

std::string GlobalUIObservation::shortSummary() const {
    return std::string(source == Source::pointer ? "Pointer is over" : "Focused control is") + " " +
           displayTitle() + " in " + appName + ".";
}

std::string GlobalUIObservation::joinedPath(std::string_view separator) const {
    return CoachText::joined(path, separator);
}

std::vector<std::string> GlobalUIObservation::detailLines() const {
    const std::string shown = displayTitle();
    std::vector<std::string> lines{"Role: " + roleLabel()};
    if (isPresent(subrole)) {
        lines.push_back("Subrole: " + humanizeAXName(*subrole));
    }
    if (isPresent(windowTitle)) {
        lines.push_back("Window: " + *windowTitle);
    }
    if (isPresent(value) && *value != shown) {
        lines.push_back("Value: " + *value);
    }
    if (isPresent(elementDescription) && *elementDescription != shown) {
        lines.push_back("Description: " + *elementDescription);
    }
    if (isPresent(help) && *help != shown) {
        lines.push_back("Help: " + *help);
    }
    if (isPresent(identifier)) {
        lines.push_back("Identifier: " + *identifier);
    }
    if (!path.empty()) {
        lines.push_back("Path: " + joinedPath(" > "));
    }
    return lines;
}

std::string GlobalUIObservation::verbalElementFingerprint() const {
    std::string fingerprint = appName;
    const auto add = [&fingerprint](const std::string& part) {
        fingerprint += '|';
        fingerprint += part;
    };
    add(bundleIdentifier.value_or(""));
    add(role);
    add(subrole.value_or(""));
    add(title.value_or(""));
    add(elementDescription.value_or(""));
    add(value.value_or(""));
    add(identifier.value_or(""));
    add(windowTitle.value_or(""));
    add(joinedPath(">"));
    return fingerprint;
}

std::string GlobalUIObservation::verbalNarrationText() const {
    std::string text =
        shortSummary() + " It looks like a " + CoachText::lowercased(roleLabel()) + ".";
    if (isPresent(help)) {
        text += " " + *help;
    }
    return text;
}

}  // namespace orvex
