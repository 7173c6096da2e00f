/*
 * Checks the framing of sway's IPC messages: encodeSwayMessage writes a header and payload, and
 * SwayMessageReader takes bytes in pieces and hands out whole messages. Callers append what has
 * arrived, then call next until it returns nothing; bytes that cannot be a message make it throw
 * instead.
 */
#include <gtest/gtest.h>

#include "platform/linux/sway/SwayIpcMessage.h"

namespace orvex::sway {
namespace {

TEST(SwayIpcMessageTest, MessagesComeOutWholeHoweverTheBytesAreCut) {
    const std::string first = encodeSwayMessage(SwayMessageType::runCommand, "nop a");
    std::string event = encodeSwayMessage(SwayMessageType::runCommand, R"({"change":"run"})");
    // An event is a message whose type has the high bit.
    event[10] = static_cast<char>(0x05);
    // The type fills bytes 10 to 13, after six bytes of magic and four of length, lowest byte
    // first: 0x05 and 0x80 at its ends make 0x80000005.
    event[13] = static_cast<char>(0x80);
    const std::string stream = first + event;
    // Both ends are included, so one append may be empty. A cut at 8 splits the first header, and
    // one at 19 falls between the messages.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        SwayMessageReader reader;
        std::vector<SwayMessage> messages;
        reader.append(std::string_view(stream).substr(0, cut));
        while (auto message = reader.next()) {
            messages.push_back(*message);
        }
        reader.append(std::string_view(stream).substr(cut));
        while (auto message = reader.next()) {
            messages.push_back(*message);
        }
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].type, 0u);
        EXPECT_EQ(messages[0].payload, "nop a");
        EXPECT_FALSE(messages[0].isEvent());
        EXPECT_EQ(messages[1].type, kSwayBindingEvent);
        EXPECT_EQ(messages[1].payload, R"({"change":"run"})");
    }
}

TEST(SwayIpcMessageTest, AStreamThatIsNotSwaysIsRefusedBeforeAnythingIsAllocatedForIt) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string huge = encodeSwayMessage(SwayMessageType::getTree, "");
    huge[9] = static_cast<char>(0x7f);  // a length of about two gigabytes
    // Eight zero bytes fill the wrong magic up to a full 14-byte header, so it cannot pass for one
    // still arriving.
    const Case cases[] = {
        {"another protocol", "HTTP/1.1 200 OK\r\n"},
        {"a wrong magic", "i3-ipX" + std::string(8, '\0')},
        {"a length no reply has", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwayMessageReader reader;
        reader.append(c.bytes);
        EXPECT_THROW(reader.next(), SwayIpcError);
    }
}

}  // namespace
}  // namespace orvex::sway
