// Typing, key presses and clicks through the virtual keyboard and pointer on a real headless sway,
// read back from what a foot terminal received and from sway's own view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/LoopDriver.h"
#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayKeyboardTap.h"
#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/sway/WlrVirtualInput.h"
#include "support/LoopWait.h"
#include "support/SwaySession.h"

namespace orvex {
namespace {

using testing::PipedProcess;
using testing::pollUntil;
using testing::SwaySession;

// Starts a bare sway for each test and leaves the virtual input to connectInput, which the tests
// call once their terminals or key bindings are in place. Results are read from outside the input
// object: typed text from the file a terminal writes, and focus from sway's window tree.
class WlrVirtualInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = SwaySession::missingTool({"foot"})) {
            GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        sway = std::make_unique<SwaySession>("default_border none");
    }

    void connectInput() {
        std::string why;
        input = sway::WlrVirtualInput::connect(
            (sway->runtimeFolder() / sway->waylandDisplay()).string(), sway->ipcSocket(), why);
        ASSERT_TRUE(input) << why;
    }

    // A terminal that writes each line typed into it to `file`, once its window has the focus.
    std::unique_ptr<PipedProcess> startRecorder(const std::string& appId,
                                                const std::filesystem::path& file) {
        // The shell is replaced by cat, which the terminal feeds whole lines, so typed text
        // reaches the file only once a newline follows it.
        auto terminal = sway->startClient(
            {"foot", "--app-id", appId, "sh", "-c", "exec cat > " + file.string()});
        // Without this wait, text typed right afterwards could go to another window or to none.
        EXPECT_TRUE(pollUntil([&] { return focusedPid() == terminal->pid(); }));
        return terminal;
    }

    // Fetches a fresh tree on each call, so it can be polled. The result is 0 when no window has
    // the focus, which matches no client's pid.
    pid_t focusedPid() const {
        for (const sway::SwayView& view : views()) {
            if (view.focused) {
                return view.pid;
            }
        }
        return 0;
    }

    std::vector<sway::SwayView> views() const {
        return sway::parseSwayViews(sway->swaymsg({"-t", "get_tree", "-r"}));
    }

    // A file that does not exist yet reads as an empty string, so polling may start before the
    // terminal's shell has created it.
    static std::string contents(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The session is declared first so that it is destroyed last, after the fixture has let go of
    // the input connected to it.
    std::unique_ptr<SwaySession> sway;
    std::shared_ptr<sway::WlrVirtualInput> input;
};

TEST_F(WlrVirtualInputTest, TextOfAnyCharacterArrivesWholeInTheFocusedWindow) {
    const auto file = sway->runtimeFolder() / "typed.txt";
    const auto terminal = startRecorder("recorder", file);
    connectInput();
    // The first character included, typed at once after the keyboard was made.
    const std::string lines = "Hello, wörld! 1+1=2 ✓ «€»\n[tab]\there\n";
    input->typeText(lines);
    EXPECT_TRUE(pollUntil([&] { return contents(file) == lines; })) << contents(file);
    // A second call has to work on the same keyboard, and cat still has the file open, so the new
    // line follows the earlier ones.
    input->typeText("again\n");
    EXPECT_TRUE(pollUntil([&] { return contents(file) == lines + "again\n"; })) << contents(file);
    EXPECT_THAT(input->focusedWindowClass(), ::testing::ElementsAre("recorder"));
    // The byte 0xff never occurs in valid UTF-8, so this text has to be refused with an error.
    EXPECT_THROW(input->typeText("bad \xff byte"), InputSynthesizerError);
}

TEST_F(WlrVirtualInputTest, APostedChordReachesSwaysBindingsAsAUsersWould) {
    ManualClock clock;
    RunLoop loop{clock};
    auto tap = sway::SwayKeyboardTap::connect(loop, sway->ipcSocket());
    ASSERT_TRUE(tap);
    std::vector<KeyEvent> events;
    KeyboardTapHandlers handlers;
    handlers.onKeyEvent = [&](const KeyEvent& event) {
        events.push_back(event);
        return true;
    };
    tap->install(std::move(handlers));
    SwallowableStrokes strokes;
    const uint64_t controlOption = KeyFlags::control | KeyFlags::option;
    strokes.firstStrokes = std::make_shared<const std::vector<KeyStroke>>(
        std::vector<KeyStroke>{{KeyCodes::k, controlOption}});
    // The chord has to be published before it is pressed, because sway reports it to the tap only
    // through a binding that exists by then.
    tap->publishSwallowableStrokes(strokes);
    connectInput();
    input->pressKey(KeyCodes::k, controlOption);
    // The tap's events come in through this loop, so it must run while the test waits for both the
    // press and the release.
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0], (KeyEvent{KeyEventType::keyDown, KeyCodes::k, controlOption}));
    EXPECT_EQ(events[1], (KeyEvent{KeyEventType::keyUp, KeyCodes::k, controlOption}));
}

TEST_F(WlrVirtualInputTest, AClickFocusesTheWindowUnderThePointer) {
    const auto left = startRecorder("left", sway->runtimeFolder() / "left.txt");
    const auto right = startRecorder("right", sway->runtimeFolder() / "right.txt");
    connectInput();
    std::optional<Rect> leftFrame;
    // The frame is read only after both terminals are open, because sway tiles them and the second
    // window takes room from the first.
    for (const sway::SwayView& view : views()) {
        if (view.pid == left->pid()) {
            leftFrame = view.frame;
        }
    }
    ASSERT_TRUE(leftFrame);
    const Point inside{leftFrame->minX() + 50, leftFrame->minY() + 50};
    // The right terminal was started last and holds the focus, so the left one can gain it only
    // through these events. The move comes first to put the pointer over the left window before
    // the button goes down.
    for (MouseEventType type :
         {MouseEventType::moved, MouseEventType::buttonDown, MouseEventType::buttonUp}) {
        input->postMouseEvent({type, inside, MouseButton::left});
    }
    EXPECT_TRUE(pollUntil([&] { return focusedPid() == left->pid(); }));
    EXPECT_EQ(input->pointerLocation(), inside);
    // The text goes where the click put the focus.
    input->typeText("clicked\n");
    EXPECT_TRUE(
        pollUntil([&] { return contents(sway->runtimeFolder() / "left.txt") == "clicked\n"; }));
}

}  // namespace
}  // namespace orvex
