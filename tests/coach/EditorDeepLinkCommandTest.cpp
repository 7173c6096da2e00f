#include <gtest/gtest.h>

#include "coach/editor/EditorDeepLinkCommand.h"

namespace orvex {
namespace {

TEST(EditorDeepLinkCommandTest, ParsesOnlyTheGuideLink) {
    struct Case {
        const char* url;
        std::optional<EditorDeepLinkCommand> command;
    };
    const Case cases[] = {
        {"orvex://"
         "editor?guide=create-launch-shortcut&app=Safari&hotkey=%E2%8C%83%E2%8C%A5%E2%87%A7S",
         EditorDeepLinkCommand{"Safari", "⌃⌥⇧S"}},
        {"orvex://EDITOR?guide=create-launch-shortcut&app=Safari",
         EditorDeepLinkCommand{"Safari", std::nullopt}},
        {"orvex://editor?guide=create-launch-shortcut&app=%20Google%20Chrome%0A",
         EditorDeepLinkCommand{"Google Chrome", std::nullopt}},
        {"orvex://editor?guide=create-launch-shortcut&app=Mail&hotkey=%20%20",
         EditorDeepLinkCommand{"Mail", std::nullopt}},
        {"orvex://editor?guide=create-launch-shortcut&app=Mail&hotkey",
         EditorDeepLinkCommand{"Mail", std::nullopt}},
        {"orvex://editor?guide=create-launch-shortcut", std::nullopt},
        {"orvex://editor?guide=create-launch-shortcut&app=%20%0A", std::nullopt},
        {"orvex://editor?guide=create-launch-shortcut&app", std::nullopt},
        {"orvex://editor?guide=other&app=Safari", std::nullopt},
        {"orvex://editor?app=Safari", std::nullopt},
        {"orvex://run?guide=create-launch-shortcut&app=Safari", std::nullopt},
        {"orvex:editor?guide=create-launch-shortcut&app=Safari", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.url);
        EXPECT_EQ(EditorDeepLinkCommand::from(test.url), test.command);
    }
}

TEST(EditorDeepLinkCommandTest, ItsOwnLinkReadsBackTheSame) {
    const EditorDeepLinkCommand commands[] = {
        {"Safari", "⌃⌥⇧S"},
        {"Text Editor & Co", std::nullopt},
        {"Mail", ""},
    };
    EXPECT_EQ(commands[0].link(),
              "orvex://editor?guide=create-launch-shortcut&app=Safari&hotkey=%E2%8C%83%E2%8C%A5%E2%"
              "87%A7S");
    EXPECT_EQ(commands[2].link(), "orvex://editor?guide=create-launch-shortcut&app=Mail");
    for (const EditorDeepLinkCommand& command : commands) {
        const auto parsed = EditorDeepLinkCommand::from(command.link());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->appName, command.appName);
        EXPECT_EQ(parsed->recommendedHotkey.value_or(""), command.recommendedHotkey.value_or(""));
    }
}

}  // namespace
}  // namespace orvex
