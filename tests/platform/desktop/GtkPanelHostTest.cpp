#include <gtest/gtest.h>

#include "DisplayToCome.h"
#include "OnScreenButtons.h"
#include "base/RunLoop.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/gtk/GtkPanelHost.h"
#include "support/DesktopSession.h"
#include "support/LoopWait.h"

namespace orvex {
namespace {

using testing::DesktopSession;
using testing::runLoopUntil;

class GtkPanelHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = DesktopSession::missingTool(true)) {
            GTEST_SKIP() << *missing;
        }
        session = std::make_unique<DesktopSession>(true);
        host = std::make_shared<GtkPanelHost>(loop, loopThread);
    }

    std::string activeWindowName() const {
        return session->run("xdotool getactivewindow getwindowname 2>/dev/null");
    }

    std::optional<Rect> waitForButton(const std::string& title, const std::string& label) {
        std::optional<Rect> where;
        runLoopUntil(loop, [&] {
            where = loopThread->sync([&] { return testing::buttonOnScreen(title, label); });
            return where.has_value();
        });
        return where;
    }

    void click(const Rect& rect) {
        session->run("xdotool mousemove " +
                     std::to_string(static_cast<int>(rect.origin.x + rect.size.width / 2)) + " " +
                     std::to_string(static_cast<int>(rect.origin.y + rect.size.height / 2)) +
                     " click 1");
    }

    std::unique_ptr<DesktopSession> session;
    RunLoop loop;
    std::shared_ptr<GlibLoopThread> loopThread = std::make_shared<GlibLoopThread>();
    std::shared_ptr<GtkPanelHost> host;
};

TEST_F(GtkPanelHostTest, APaletteShowsWhereAskedAndItsClickReachesTheEngineWithoutTakingFocus) {
    const auto app = session->startTestApp("Editor");
    ASSERT_TRUE(runLoopUntil(loop, [&] { return activeWindowName() == "Editor\n"; }));

    std::vector<PanelButtonClick> clicks;
    const Subscription subscription =
        host->onButtonClicked.subscribe([&](const PanelButtonClick& click) {
            EXPECT_TRUE(loop.isCurrent());
            clicks.push_back(click);
        });
    PanelOptions options;
    options.title = "Tools";
    options.frame = makeRect(0, 0, 200, 120);
    const PanelId panel = host->createPanel(options);
    host->setContent(panel, {{120, 62}, {{"s-7", "Run", "Run it", makeRect(8, 30, 104, 24), 42}}});
    host->setFrame(panel, makeRect(300, 200, 120, 62));
    EXPECT_FALSE(host->isVisible(panel));
    host->show(panel);
    EXPECT_TRUE(host->isVisible(panel));
    EXPECT_EQ(host->frame(panel), makeRect(300, 200, 120, 62));

    // The window manager places the window a moment after it maps.
    ASSERT_TRUE(waitForButton("Tools", "Run"));
    EXPECT_TRUE(runLoopUntil(loop, [&] {
        return loopThread->sync([] { return testing::windowOrigin("Tools"); }) == Point{300, 200};
    }));
    const std::optional<Rect> run = waitForButton("Tools", "Run");
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, makeRect(308, 230, 104, 24));
    click(*run);
    ASSERT_TRUE(runLoopUntil(loop, [&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, (std::vector<PanelButtonClick>{{panel, "s-7", 42}}));
    EXPECT_EQ(activeWindowName(), "Editor\n");

    // Its close button hides it and tells the owner; it comes back on the next show.
    std::vector<PanelId> closed;
    const Subscription closing =
        host->onPanelClosedByUser.subscribe([&](PanelId id) { closed.push_back(id); });
    click(*waitForButton("Tools", "×"));
    ASSERT_TRUE(runLoopUntil(loop, [&] { return !closed.empty(); }));
    EXPECT_EQ(closed, std::vector<PanelId>{panel});
    EXPECT_FALSE(host->isVisible(panel));
    host->show(panel);
    EXPECT_TRUE(waitForButton("Tools", "Run"));
}

// Shows the palette "Tools" with its one button, "Run".
PanelId showToolsPalette(GtkPanelHost& host) {
    PanelOptions options;
    options.title = "Tools";
    options.frame = makeRect(0, 0, 200, 120);
    const PanelId panel = host.createPanel(options);
    host.setContent(panel, {{120, 62}, {{"s-7", "Run", "", makeRect(8, 30, 104, 24), 42}}});
    host.show(panel);
    return panel;
}

// A palette made before the X server was up shows once it is: orvexd may well start before the
// session's display.
TEST(GtkPanelHostStartTest, APaletteMadeBeforeTheXServerShowsOnceItIsUp) {
    if (!testing::XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    testing::DisplayToCome display;
    RunLoop loop;
    auto loopThread = std::make_shared<GlibLoopThread>();
    auto host = std::make_shared<GtkPanelHost>(loop, loopThread);
    const PanelId panel = showToolsPalette(*host);
    EXPECT_TRUE(host->screens().empty());
    host->hide(panel);

    display.start();
    host->show(panel);
    std::optional<Rect> run;
    EXPECT_TRUE(runLoopUntil(loop, [&] {
        run = loopThread->sync([] { return testing::buttonOnScreen("Tools", "Run"); });
        return run.has_value();
    }));
    EXPECT_FALSE(host->screens().empty());
}

// Buttons carry no icons here, so the name is all a button shows: in a cell sized for an icon
// (40 points for the default 32-point image) it is wrapped and made smaller until it shows whole,
// and the button keeps its frame; only a name too long for any readable size is cut short.
TEST_F(GtkPanelHostTest, AButtonsNameShowsWholeInACellSizedForAnIcon) {
    PanelOptions options;
    options.title = "Desk";
    options.frame = makeRect(0, 0, 200, 120);
    const PanelId panel = host->createPanel(options);
    const std::vector<std::string> titles = {"Paste date", "Mail", "Open inbox",
                                             "Open the quarterly report folder for the team"};
    PanelContent content{{4 * 46 + 10, 78}, {}};
    for (size_t index = 0; index < titles.size(); ++index) {
        PanelButton button{"s-" + std::to_string(index + 1), titles[index], titles[index],
                           makeRect(8 + 46.0 * static_cast<double>(index), 30, 40, 40), 7};
        button.fontSize = 12;
        content.buttons.push_back(button);
    }
    host->setContent(panel, content);
    host->setFrame(panel, makeRect(100, 100, content.size.width, content.size.height));
    host->show(panel);

    for (size_t index = 0; index < titles.size(); ++index) {
        SCOPED_TRACE(titles[index]);
        const std::optional<Rect> where = waitForButton("Desk", titles[index]);
        ASSERT_TRUE(where);
        EXPECT_EQ(where->size, (Size{40, 40}));
        const std::optional<bool> whole =
            loopThread->sync([&] { return testing::buttonLabelShowsWhole("Desk", titles[index]); });
        EXPECT_EQ(whole, index + 1 < titles.size());
    }
}

// A palette on screen when its X server goes away goes with it, and the process does not: the
// palette comes back by itself on the next server on the display, looked for on the loop's clock.
TEST(GtkPanelHostStartTest, APaletteShowingWhenItsXServerWentComesBackOnTheNextOne) {
    if (!testing::XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    testing::DisplayToCome display;
    display.start();
    ManualClock clock;
    RunLoop loop{clock};
    auto loopThread = std::make_shared<GlibLoopThread>();
    auto host = std::make_shared<GtkPanelHost>(loop, loopThread);
    const PanelId panel = showToolsPalette(*host);
    const auto runShows = [&] {
        return loopThread->sync([] { return testing::buttonOnScreen("Tools", "Run"); }).has_value();
    };
    ASSERT_TRUE(runLoopUntil(loop, runShows));

    display.kill();
    ASSERT_TRUE(runLoopUntil(
        loop, [&] { return !loopThread->sync([] { return testing::windowOrigin("Tools"); }); }));
    EXPECT_TRUE(host->isVisible(panel));
    display.start();
    EXPECT_TRUE(runLoopUntil(loop, [&] {
        clock.advance(GtkPanelHost::reconnectInterval);
        return runShows();
    }));
}

TEST_F(GtkPanelHostTest, ScreensComeFromTheDisplayTheMainOneFirst) {
    const std::vector<ScreenInfo> screens = host->screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_TRUE(screens.front().isMain);
    EXPECT_EQ(screens.front().frame, makeRect(0, 0, 1280, 800));
    EXPECT_FALSE(screens.front().visibleFrame.isEmpty());
}

}  // namespace
}  // namespace orvex
