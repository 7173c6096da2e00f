#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex::coachtext {

// The small text chores of the coach's cards and context blocks.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);
// One entry per line of `text`, as card sections list them.
std::vector<std::string> linesOf(const std::string& text);
// Lower-cases ASCII letters only; the coach's phrase lists are ASCII.
std::string lowercased(std::string text);

}  // namespace orvex::coachtext
