/*
 * Feeds decideChannelCommand a channel store, one message and a document, and checks the two
 * things it returns: the id of a shortcut to run and a reply. The function only decides, so the
 * cases are judged by its return value, apart from refused senders, which also go to the log. A
 * channel that is off or a text without the prefix yields neither id nor reply; a refused sender
 * or an unusable name yields a reply alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "channels/ChannelCommand.h"
#include "support/LogCapture.h"

namespace orvex {
namespace {

// Turns on the telegram entry alone, the channel message() uses, and leaves the others at their
// defaults. The default prefix ends in a blank, which the empty-name case depends on.
ChannelStore storeWith(std::vector<std::string> allowed, std::string prefix = "run ") {
    ChannelStore store;
    store.isGloballyEnabled = true;
    for (ChannelConfig& config : store.channels) {
        if (config.type == ChannelType::telegram) {
            config.isEnabled = true;
            config.allowedSenders = std::move(allowed);
            config.commandPrefix = prefix;
        }
    }
    return store;
}

// One active shortcut, one inactive, and one whose name changes its letters when case-folded, so
// that the name cases can tell found, disabled and unknown apart.
DataStore document() {
    DataStore store;
    store.shortcuts.push_back(Shortcut{.id = 7, .name = "Morning Routine"});
    store.shortcuts.push_back(Shortcut{.id = 8, .name = "Paused", .isActive = false});
    store.shortcuts.push_back(Shortcut{.id = 9, .name = "Straße"});
    return store;
}

ChannelMessage message(std::string sender, std::string text,
                       std::optional<std::string> displayName = std::nullopt) {
    ChannelMessage result;
    result.channelType = ChannelType::telegram;
    result.sender = std::move(sender);
    result.senderDisplayName = std::move(displayName);
    result.text = std::move(text);
    return result;
}

TEST(ChannelCommandTest, AllowedSendersRunShortcutsByNameAndEveryoneElseIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> allowed;
        ChannelMessage message;
        std::optional<EntityID> run;
        std::optional<std::string> reply;
    };
    // The reply uses the stored name once an active shortcut is found, and the typed one
    // otherwise. In "  RUN   Morning Routine \n" the outer blanks go, the prefix matches in
    // capitals, and the blanks before the name go too, which leaves id 7. "STRASSE" meets "Straße"
    // because folding turns both into "strasse"; lowering the letters alone would leave them
    // different.
    const Case cases[] = {
        {"allowed sender, stored spelling in the reply",
         {"42"},
         message("42", "run morning routine"),
         7,
         "Running 'Morning Routine'."},
        {"prefix in capitals and blanks around",
         {"42"},
         message("42", "  RUN   Morning Routine \n"),
         7,
         "Running 'Morning Routine'."},
        {"sender ids compare ignoring case",
         {"u1abc"},
         message("U1ABC", "run Morning Routine"),
         7,
         "Running 'Morning Routine'."},
        {"a display name proves nothing",
         {"alice"},
         message("43", "run Morning Routine", "Alice"),
         std::nullopt,
         "Sender not authorized."},
        {"names compare by case folding",
         {"42"},
         message("42", "run STRASSE"),
         9,
         "Running 'Straße'."},
        {"unknown sender",
         {"42"},
         message("43", "run Morning Routine", "Mallory"),
         std::nullopt,
         "Sender not authorized."},
        {"empty list denies everybody",
         {},
         message("42", "run Morning Routine"),
         std::nullopt,
         "Sender not authorized."},
        {"not a command", {"42"}, message("42", "good morning"), std::nullopt, std::nullopt},
        {"empty name quotes the prefix without its blank",
         {"42"},
         message("42", "Run   "),
         std::nullopt,
         "No shortcut name provided after 'run'."},
        {"unknown shortcut",
         {"42"},
         message("42", "run Evening"),
         std::nullopt,
         "Shortcut 'Evening' not found."},
        {"disabled shortcut named as typed",
         {"42"},
         message("42", "run PAUSED"),
         std::nullopt,
         "Shortcut 'PAUSED' is currently disabled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelCommand command =
            decideChannelCommand(storeWith(c.allowed), c.message, document());
        EXPECT_EQ(command.shortcutToRun, c.run);
        EXPECT_EQ(command.reply, c.reply);
    }
}

TEST(ChannelCommandTest, ChannelsThatAreOffIgnoreEveryMessage) {
    ChannelStore globallyOff = storeWith({"42"});
    globallyOff.isGloballyEnabled = false;
    ChannelStore channelOff = storeWith({"42"});
    for (ChannelConfig& config : channelOff.channels) {
        config.isEnabled = false;
    }
    ChannelStore noConfig = storeWith({"42"});
    noConfig.channels.clear();
    // Each store still allows 42 and gets a valid command, so the silence comes from the one
    // switch or entry taken away and not from the sender check.
    for (const ChannelStore& store : {globallyOff, channelOff, noConfig}) {
        const ChannelCommand command =
            decideChannelCommand(store, message("42", "run Morning Routine"), document());
        EXPECT_EQ(command.shortcutToRun, std::nullopt);
        EXPECT_EQ(command.reply, std::nullopt);
    }
}

TEST(ChannelCommandTest, RefusalsAreLoggedWithTheSenderAndTheChannel) {
    testing::LogCapture log;
    decideChannelCommand(storeWith({}), message("42", "run x"), document());
    decideChannelCommand(storeWith({"1"}), message("43", "run x"), document());
    // The log tells the two refusals apart: a list with nobody in it, and a list that lacks this
    // sender.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0],
              "[ChannelManager] Sender '42' rejected — allowedSenders is empty (deny-all default)");
    EXPECT_EQ(log.lines()[1], "[ChannelManager] Sender '43' not in allowed list for telegram");
}

}  // namespace
}  // namespace orvex
