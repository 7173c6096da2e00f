#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvex {

// What the coach shows beside an answer: a titled card with sections of lines and the questions
// the user may tap next. The conversation view renders it; the coach's own answers only fill it.
struct CoachCardSection {
    std::string heading;
    std::vector<std::string> lines;

    bool operator==(const CoachCardSection&) const = default;
};

struct CoachCard {
    std::string title;
    std::string subtitle;
    std::vector<CoachCardSection> sections;
    std::vector<std::string> followUpPrompts;

    bool operator==(const CoachCard&) const = default;
};

// A short guided lesson the conversation view plays step by step in place of an answer.
struct CoachLesson {
    std::string identifier;
    std::string title;
    std::vector<std::string> steps;

    bool operator==(const CoachLesson&) const = default;
};

// An answer the coach gives without asking its model.
struct CoachLocalActionResult {
    std::string answer;
    std::optional<CoachCard> card;
    std::optional<CoachLesson> lesson;

    bool operator==(const CoachLocalActionResult&) const = default;
};

}  // namespace orvex
