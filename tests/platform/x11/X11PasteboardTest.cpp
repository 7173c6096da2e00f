// GoogleTest comes before Xlib, whose None and Bool macros would break its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <thread>

#include "platform/linux/x11/X11Pasteboard.h"
#include "support/XvfbServer.h"

namespace orvex::x11 {
namespace {

using testing::XvfbServer;
using namespace std::chrono_literals;

// Both clients share one private server but hold separate connections, so a value written through
// `writer` and read through `reader` has to cross that server. Either may write; the names only
// tell which one starts.
class X11PasteboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::isInstalled()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
        server = std::make_unique<XvfbServer>();
        writer = X11Pasteboard::connect(server->display().c_str(), 300ms);
        reader = X11Pasteboard::connect(server->display().c_str(), 300ms);
        ASSERT_NE(writer, nullptr);
        ASSERT_NE(reader, nullptr);
    }

    // The count moves when the server's notification reaches the reader's thread.
    bool waitForCount(const Pasteboard& pasteboard, int64_t count) {
        // Polls for up to 500 × 10 ms, about 5 seconds. The loop also ends when the count has
        // passed the target, and the equality below then fails, so a write that was counted twice
        // does not go unnoticed.
        for (int i = 0; i < 500 && pasteboard.changeCount() < count; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return pasteboard.changeCount() == count;
    }

    std::unique_ptr<XvfbServer> server;
    std::shared_ptr<X11Pasteboard> writer;
    std::shared_ptr<X11Pasteboard> reader;
};

TEST_F(X11PasteboardTest, TextWrittenByOneClientIsReadByAnotherAndCountsAsAChange) {
    EXPECT_EQ(reader->readString(), std::nullopt);
    // Taken before the write, so that the reader's later count is judged by its difference.
    const int64_t before = reader->changeCount();
    writer->writeString("héllo ☃");
    EXPECT_EQ(writer->changeCount(), 1);
    EXPECT_EQ(writer->readString(), "héllo ☃");
    EXPECT_EQ(reader->readString(), "héllo ☃");
    EXPECT_TRUE(waitForCount(*reader, before + 1));
    EXPECT_EQ(reader->availableTypes(), std::vector<std::string>{"text/plain"});

    reader->writeString("back");
    EXPECT_EQ(writer->readString(), "back");
    // Two changes from the writer's view: its own write and the reader's.
    EXPECT_TRUE(waitForCount(*writer, 2));
}

TEST_F(X11PasteboardTest, LargeTextTravelsInIncrementalPiecesWhole) {
    std::string text;
    // The text ends at least 123 bytes beyond three chunks, so it cannot fit in three pieces.
    // Numbered lines make a lost or swapped piece visible, and the three-byte check mark lets a
    // cut fall inside a character.
    for (int i = 0; text.size() < 3 * X11Pasteboard::incrChunkSize + 123; ++i) {
        text += "line " + std::to_string(i) + " ✓\n";
    }
    writer->writeString(text);
    const auto read = reader->readString();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), text.size());
    EXPECT_TRUE(*read == text);
}

TEST_F(X11PasteboardTest, AnOwnerThatNeverAnswersMakesTheReadTimeOut) {
    Display* silent = XOpenDisplay(server->display().c_str());
    const Window window =
        XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), window, CurrentTime);
    // Xlib buffers requests; without this round trip the reader could ask on its own connection
    // before the server knows the silent owner.
    XSync(silent, False);
    EXPECT_EQ(reader->readString(), std::nullopt);
    // The next owner is answered normally, whatever the silent one left behind.
    writer->writeString("after");
    EXPECT_EQ(reader->readString(), "after");
    XCloseDisplay(silent);
}

TEST_F(X11PasteboardTest, ALostServerIsSurvivedAndANewOneOnTheSameDisplayIsUsed) {
    writer->writeString("before");
    // Read before the kill and used again below, since both clients keep the display name they
    // connected with.
    const int number = server->displayNumber();
    server->kill();
    EXPECT_EQ(reader->readString(), std::nullopt);
    EXPECT_THROW(writer->writeString("lost"), PasteboardError);
    server = std::make_unique<XvfbServer>(number);
    writer->writeString("again");
    EXPECT_EQ(reader->readString(), "again");
    EXPECT_GE(writer->changeCount(), 2);
}

}  // namespace
}  // namespace orvex::x11
