#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::CoachText {

// Text helpers of the coach's question matching, cards and context blocks. Lower-casing touches
// ASCII letters only, so a position found in the lower-cased question is the same position in the
// question as typed.
std::string trimmed(std::string_view text);
// `text` without any of `characters` at either end.
std::string trimmed(std::string_view text, std::string_view characters);
std::string lowercased(std::string_view text);
bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts);
// `text` with every occurrence of `part` removed, comparing ASCII letters without regard to case.
std::string removingAllIgnoringCase(std::string_view text, std::string_view part);
// Each word with its first letter in upper case ("google chrome" -> "Google Chrome").
std::string capitalizedWords(std::string_view text);
std::string joined(const std::vector<std::string>& parts, std::string_view separator);
// One entry per line of `text`, as card sections list them.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace orvex::CoachText
