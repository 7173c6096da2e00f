#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "channels/ChannelSettingsFile.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ChannelSettingsFileTest, AnEntryNotUnderstoodIsNamedAndTheOthersAreRead) {
    const ChannelSettings settings = parseChannelSettings(R"({"isGloballyEnabled":true,
        "channels":[{"type":"sms","isEnabled":true},
                    {"type":"telegram","isEnabled":true,"allowedSenders":["42"]},
                    {"type":"slack","isEnabled":"yes"}]})");
    EXPECT_FALSE(settings.unreadable);
    EXPECT_TRUE(settings.store.isGloballyEnabled);
    ASSERT_EQ(settings.store.channels.size(), 1u);
    EXPECT_EQ(settings.store.channels[0].type, ChannelType::telegram);
    EXPECT_THAT(settings.store.channels[0].allowedSenders, ElementsAre("42"));
    EXPECT_EQ(settings.problems.size(), 2u);
    EXPECT_THAT(settings.problems[0].text(), ::testing::StartsWith("channels[0].type: "));
    EXPECT_THAT(settings.problems[0].text(),
                ::testing::HasSubstr("(\"sms\"); that channel is left off"));
    EXPECT_THAT(settings.problems[1].text(), ::testing::StartsWith("channels[2].isEnabled: "));
}

TEST(ChannelSettingsFileTest, AMemberOfTheWrongKindFallsBackToItsDefaultAlone) {
    const ChannelSettings settings =
        parseChannelSettings(R"({"isGloballyEnabled":true,"webhookPort":"high",
                                 "webhookLoopbackOnly":false})");
    EXPECT_EQ(settings.store.webhookPort, ChannelStore{}.webhookPort);
    EXPECT_TRUE(settings.store.isGloballyEnabled);
    EXPECT_FALSE(settings.store.webhookLoopbackOnly);
    ASSERT_EQ(settings.problems.size(), 1u);
    EXPECT_THAT(settings.problems[0].text(), ::testing::StartsWith("webhookPort: "));
}

TEST(ChannelSettingsFileTest, WritingBackKeepsWhatWasNotUnderstood) {
    const ChannelSettings settings = parseChannelSettings(
        R"({"webhookPort":"high","channels":[{"type":"sms","number":"5"},{"type":"slack"}]})");
    ChannelStore store = settings.store;
    store.channels[0].allowedSenders.push_back("U1");
    const nlohmann::json written =
        nlohmann::json::parse(channelSettingsText(store, settings.leftovers));
    EXPECT_EQ(written["webhookPort"], "high");
    ASSERT_EQ(written["channels"].size(), 2u);
    EXPECT_EQ(written["channels"][0]["allowedSenders"], nlohmann::json::array({"U1"}));
    EXPECT_EQ(written["channels"][1], (nlohmann::json{{"type", "sms"}, {"number", "5"}}));
}

TEST(ChannelSettingsFileTest, TextThatIsNoObjectIsUnreadable) {
    for (const char* text : {"{not json", "[1,2]", ""}) {
        const ChannelSettings settings = parseChannelSettings(text);
        EXPECT_TRUE(settings.unreadable) << text;
        EXPECT_EQ(settings.store, ChannelStore{}) << text;
        EXPECT_THAT(settings.problems, ::testing::SizeIs(1)) << text;
    }
    EXPECT_THAT(parseChannelSettings("{}").problems, IsEmpty());
}

}  // namespace
}  // namespace orvex
