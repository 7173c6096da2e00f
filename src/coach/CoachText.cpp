/*
 * Works on bytes, with no locale and no knowledge of UTF-8: case changes touch only the 26 ASCII
 * letters, and other bytes pass through as they are. Lower-casing therefore keeps the length,
 * which the case-blind removal relies on to cut the original text at positions found in its
 * lower-cased copy.
 */
#include "coach/CoachText.h"

#include <sstream>

namespace orvex::CoachText {
namespace {

constexpr std::string_view kWhitespace = " \t\n\r\v\f";

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string trimmed(std::string_view text) {
    return trimmed(text, kWhitespace);
}

std::string trimmed(std::string_view text, std::string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lower(c);
    }
    return result;
}

// Matches exact case, so callers who want otherwise lower-case the text first. An empty part
// matches any text; an empty list matches none.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        if (text.find(part) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string removingAllIgnoringCase(std::string_view text, std::string_view part) {
    // An empty part would be found at every position without moving `start`, and the loop would
    // never end.
    if (part.empty()) {
        return std::string(text);
    }
    const std::string lowerText = lowercased(text);
    const std::string lowerPart = lowercased(part);
    std::string result;
    size_t start = 0;
    for (size_t found = lowerText.find(lowerPart); found != std::string::npos;
         found = lowerText.find(lowerPart, start)) {
        // Removing "chrome" from "Open Chrome now" finds 5, keeps "Open ", moves to 11 and later
        // adds " now", so both blanks stay. The result is not searched again: "aabcbc" without
        // "abc" gives "abc".
        result.append(text.substr(start, found - start));
        start = found + part.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string capitalizedWords(std::string_view text) {
    std::string result(text);
    bool atWordStart = true;
    for (char& c : result) {
        if (kWhitespace.find(c) != std::string_view::npos) {
            atWordStart = true;
        } else {
            // Only whitespace starts a word, and its first character uses up the start even if it
            // is no letter: "e-mail" becomes "E-mail", "3d" stays, and "iOS" becomes "Ios".
            if (atWordStart && c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (!atWordStart && c >= 'A' && c <= 'Z') {
                c = lower(c);
            }
            atWordStart = false;
        }
    }
    return result;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final line break adds no empty entry, but blank lines inside do: "a\n\nb\n" gives "a", ""
    // and "b". A '\r' before the break stays in its line.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace orvex::CoachText
