#include <gtest/gtest.h>

#include "coach/answers/CoachLocalRequest.h"

namespace orvex {
namespace {

using Kind = CoachLocalRequest::Kind;

TEST(CoachLocalRequestTest, ClassifiesQuestions) {
    struct Case {
        const char* question;
        std::optional<CoachLocalRequest> request;
    };
    const Case cases[] = {
        // Speech set-up wins over everything after it.
        {"How do I set up speech?", CoachLocalRequest{Kind::explainArea, "speech"}},
        {"  enable VOICE control\n", CoachLocalRequest{Kind::explainArea, "speech"}},
        // A first shortcut, unless the question names an application.
        {"How do I create my first shortcut?", CoachLocalRequest{Kind::firstShortcut}},
        // How-to questions that mention running something are still questions.
        {"How do I make a shortcut to open Terminal", CoachLocalRequest{Kind::firstShortcut}},
        {"How do I create my first shortcut that will run every morning?",
         CoachLocalRequest{Kind::firstShortcut}},
        {"How do I create a shortcut for Safari?", std::nullopt},
        {"What is Orvex Pro?", CoachLocalRequest{Kind::describeProduct}},
        {"why orvex.", CoachLocalRequest{Kind::describeProduct}},
        // Areas, by question and by set-up phrase.
        {"What is AI Canvas for?", CoachLocalRequest{Kind::explainArea, "canvas"}},
        {"what does the activity log do", CoachLocalRequest{Kind::explainArea, "log"}},
        {"How do I use palettes", CoachLocalRequest{Kind::explainArea, "palettes"}},
        {"getting started with the menus tab", CoachLocalRequest{Kind::explainArea, "menus"}},
        // Guided set-up; the case of the name is the user's.
        {"Guide me through creating a shortcut for Safari in Orvex",
         CoachLocalRequest{Kind::guideLaunchShortcut, "Safari"}},
        {"Walk me through opening Google Chrome step by step.",
         CoachLocalRequest{Kind::guideLaunchShortcut, "Google Chrome"}},
        // Hotkey recommendations.
        {"What hotkey would be best for opening Safari?",
         CoachLocalRequest{Kind::recommendHotkey, "Safari"}},
        {"which hotkey to launch Mail.app!", CoachLocalRequest{Kind::recommendHotkey, "Mail.app"}},
        // Help with this only as the whole question.
        {"  Help me with this  ", CoachLocalRequest{Kind::helpWithThis}},
        {"what is this?", CoachLocalRequest{Kind::helpWithThis}},
        {"help me with this shortcut", std::nullopt},
        // Create: the " in orvex" suffix is cut from the name.
        {"Create a hotkey shortcut to run Notes in Orvex",
         CoachLocalRequest{Kind::createLaunchShortcut, "Notes"}},
        {"Create a hotkey shortcut to run Notes",
         CoachLocalRequest{Kind::createLaunchShortcut, "Notes"}},
        {"Create a hotkey shortcut to run Notes in Orvex Pro",
         CoachLocalRequest{Kind::createLaunchShortcut, "Notes"}},
        // A marker followed only by punctuation gives no name; the next marker is tried.
        {"Make a shortcut to launch Mail or open ?",
         CoachLocalRequest{Kind::createLaunchShortcut, "Mail or open"}},
        {"Add a hotkey to open ?!", std::nullopt},
        {"Tell me a joke", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.question);
        EXPECT_EQ(CoachLocalRequest::classify(test.question), test.request);
    }
}

}  // namespace
}  // namespace orvex
