#include <gtest/gtest.h>

#include "channels/TelegramUpdates.h"

namespace orvex {
namespace {

TEST(TelegramUpdatesTest, TextMessagesBecomeMessagesAndEveryUpdateMovesTheOffset) {
    const auto updates = readTelegramUpdates(R"({"ok":true,"result":[
        {"update_id":100,"message":{"text":"run A","chat":{"id":42},"from":{"first_name":"Ann"}}},
        {"update_id":101,"edited_message":{"text":"x","chat":{"id":42}}},
        {"update_id":102,"message":{"photo":[],"chat":{"id":42}}},
        {"update_id":103,"message":{"text":"run B","chat":{"id":-1001}}},
        "not an update"]})",
                                             5, WallTime{});
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates->nextOffset, 104);
    ASSERT_EQ(updates->messages.size(), 2u);
    EXPECT_EQ(updates->messages[0].channelType, ChannelType::telegram);
    EXPECT_EQ(updates->messages[0].sender, "42");
    EXPECT_EQ(updates->messages[0].senderDisplayName, "Ann");
    EXPECT_EQ(updates->messages[0].text, "run A");
    EXPECT_EQ(updates->messages[1].sender, "-1001");
    EXPECT_EQ(updates->messages[1].senderDisplayName, std::nullopt);
}

// The server drops an update only once an offset passes its id; any other update would be handed
// out again with every poll, so its message is left out and its id reported.
TEST(TelegramUpdatesTest, UpdatesNoOffsetCanPassAreLeftOutAndNamed) {
    const auto updates = readTelegramUpdates(R"({"ok":true,"result":[
        {"update_id":9223372036854775807,"message":{"text":"a","chat":{"id":42}}},
        {"update_id":18446744073709551615,"message":{"text":"b","chat":{"id":42}}},
        {"update_id":"12","message":{"text":"c","chat":{"id":42}}},
        {"message":{"text":"d","chat":{"id":42}}},
        {"update_id":4,"message":{"text":"below the offset","chat":{"id":42}}},
        {"update_id":20,"message":{"text":"e","chat":{"id":42}}},
        {"update_id":19,"message":{"text":"behind an id already passed","chat":{"id":42}}},
        {"update_id":")" + std::string(100, '9') +
                                                 R"("}]})",
                                             5, WallTime{});
    ASSERT_TRUE(updates);
    ASSERT_EQ(updates->messages.size(), 1u);
    EXPECT_EQ(updates->messages[0].text, "e");
    EXPECT_EQ(updates->offsetsPastMessages, std::vector<int64_t>{21});
    EXPECT_EQ(updates->nextOffset, 21);
    EXPECT_EQ(updates->unconfirmable,
              (std::vector<std::string>{"9223372036854775807", "18446744073709551615", "\"12\"",
                                        "none", "4", "19", "\"" + std::string(39, '9') + "..."}));
}

TEST(TelegramUpdatesTest, AnswersThatAreNotASuccessfulListKeepTheOffset) {
    for (const char* body :
         {"", "[]", R"({"ok":false,"description":"Unauthorized"})", R"({"ok":true,"result":{}})",
          R"({"ok":"true","result":[]})", "<html>bad gateway</html>"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(readTelegramUpdates(body, 9, WallTime{}));
    }
    const auto empty = readTelegramUpdates(R"({"ok":true,"result":[]})", 9, WallTime{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->nextOffset, 9);
}

TEST(TelegramUpdatesTest, MethodAddressesJoinBaseTokenAndMethod) {
    EXPECT_EQ(telegramMethodURL("https://api.telegram.org", "1:abc", "getUpdates"),
              "https://api.telegram.org/bot1:abc/getUpdates");
    EXPECT_EQ(telegramMethodURL("http://127.0.0.1:8080/", "1:abc", "sendMessage"),
              "http://127.0.0.1:8080/bot1:abc/sendMessage");
}

}  // namespace
}  // namespace orvex
