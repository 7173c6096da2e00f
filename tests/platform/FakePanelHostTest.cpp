/*
 * Checks the simulated panel host from both sides: the program's side through platform.panelHost,
 * and the user's side through desktop, which clicks buttons and closes panels. What the user does
 * is queued, so subscribers hear of it only once runLoop() has run. The tests share makePalette(),
 * which leaves one hidden panel with two buttons, and compare visibility, frames and journal lines
 * after the steps they take.
 */
#include "FakeDesktopFixture.h"

namespace orvex::fake {
namespace {

using ::testing::ElementsAre;

class FakePanelHostTest : public FakeDesktopFixture {
  protected:
    PanelId makePalette() {
        PanelHost& host = *platform.panelHost;
        // The created size of 200x120 does not last: the 94x70 content set next shrinks the frame
        // to {0, 0, 94, 70}.
        const PanelId id = host.createPanel({"Tools", makeRect(0, 0, 200, 120)});
        host.setContent(id, {{94, 70},
                             {{"s-4", "Open Mail", "Open Mail", makeRect(8, 30, 32, 32), 7, 12},
                              {"a-9", "Beep", "Beep", makeRect(46, 30, 32, 32), 7, 12}}});
        return id;
    }
};

TEST_F(FakePanelHostTest, ClickOnAVisibleButtonArrivesOnTheLoopWithItsIdentifierAndTag) {
    std::vector<PanelButtonClick> clicks;
    Subscription subscription = platform.panelHost->onButtonClicked.subscribe(
        [&](const PanelButtonClick& click) { clicks.push_back(click); });
    const PanelId id = makePalette();

    EXPECT_FALSE(desktop->clickPanelButton(id, "s-4")) << "a hidden panel cannot be clicked";
    platform.panelHost->setFrame(id, makeRect(1314, 57, 94, 70));
    platform.panelHost->show(id);
    EXPECT_TRUE(desktop->clickPanelButton(id, "s-4"));
    EXPECT_FALSE(desktop->clickPanelButton(id, "s-5"));
    EXPECT_TRUE(clicks.empty());
    runLoop();

    // Neither refused click was queued: one came before show(), the other named a button the panel
    // lacks.
    EXPECT_THAT(clicks, ElementsAre(PanelButtonClick{id, "s-4", 7}));
    EXPECT_THAT(
        desktop->journalLines(),
        ElementsAre("panel-created 1 \"Tools\" {0, 0, 200, 120}",
                    "panel-content 1 94x70 [s-4:\"Open Mail\", a-9:\"Beep\"]",
                    "panel-frame 1 {1314, 57, 94, 70}", "panel-shown 1 {1314, 57, 94, 70}"));
}

TEST_F(FakePanelHostTest, ContentResizesKeepingTheCornerAndHiddenPanelsKeepTheirFrame) {
    const PanelId id = makePalette();
    EXPECT_EQ(platform.panelHost->frame(id), makeRect(0, 0, 94, 70));

    platform.panelHost->show(id);
    platform.panelHost->hide(id);
    EXPECT_FALSE(platform.panelHost->isVisible(id));
    EXPECT_EQ(platform.panelHost->frame(id), makeRect(0, 0, 94, 70));

    platform.panelHost->close(id);
    EXPECT_FALSE(platform.panelHost->frame(id));
    EXPECT_TRUE(desktop->panels().empty());
    EXPECT_EQ(platform.panelHost->screens().front().visibleFrame, makeRect(0, 25, 1440, 875));
}

TEST_F(FakePanelHostTest, UserClosingAPanelHidesItAndTellsItsOwner) {
    std::vector<PanelId> closed;
    Subscription subscription = platform.panelHost->onPanelClosedByUser.subscribe(
        [&](PanelId id) { closed.push_back(id); });
    const PanelId id = makePalette();
    platform.panelHost->show(id);

    EXPECT_TRUE(desktop->closePanel(id));
    runLoop();

    EXPECT_THAT(closed, ElementsAre(id));
    EXPECT_TRUE(desktop->visiblePanels().empty());
    // Unlike close(), which drops the panel and its frame, closing by the user leaves the panel in
    // place, only hidden, so the desktop still knows its id.
    EXPECT_TRUE(desktop->panel(id).has_value());
}

}  // namespace
}  // namespace orvex::fake
