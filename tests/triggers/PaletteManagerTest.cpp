#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/LoopDriver.h"
#include "platform/Platform.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/PaletteManager.h"

namespace orvex {

// Readable failures for the geometry these tests compare.
void PrintTo(const Rect& rect, std::ostream* out) {
    *out << describe(rect);
}
void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << "x" << size.height;
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

PaletteItem shortcutItem(EntityID id, bool shown = true) {
    return {PaletteItemKind::shortcut, shown, id, {}};
}
PaletteItem actionItem(EntityID id, bool shown = true) {
    return {PaletteItemKind::action, shown, id, {}};
}

Palette makePalette(EntityID id, std::vector<PaletteItem> items) {
    Palette palette;
    palette.id = id;
    palette.name = "Tools";
    palette.items = std::move(items);
    return palette;
}

// Only what the layout reads: columns, image size and how many items are shown.
Palette gridPalette(int64_t columns, int64_t imageSize, size_t shown, size_t hidden = 0) {
    Palette palette = makePalette(1, {});
    palette.itemsInWidth = columns;
    palette.itemsImageSize = imageSize;
    for (size_t i = 0; i < shown + hidden; ++i) {
        palette.items.push_back(shortcutItem(static_cast<EntityID>(i + 1), i < shown));
    }
    return palette;
}

class PaletteManagerTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<DataStore> document = std::make_shared<DataStore>();
    std::optional<PaletteManager> manager{std::in_place, platform.panelHost};
    std::vector<std::string> runs;

    PaletteManagerTest() {
        document->shortcuts.push_back({.id = 4, .name = "Open Mail"});
        document->actions.push_back({.id = 9, .name = "Beep"});
        manager->readDocument = [this] { return std::shared_ptr<const DataStore>(document); };
        manager->onRunAction = [this](EntityID id) { runs.push_back("action " + description(id)); };
        manager->onRunShortcut = [this](EntityID id) {
            runs.push_back("shortcut " + description(id));
        };
    }

    // The palette the behaviour tests share: Open Mail and Beep side by side, live in context 1,
    // shown on activation and toggled by launcher 5.
    Palette toolsPalette(EntityID id = 7) {
        Palette palette = makePalette(id, {shortcutItem(4), actionItem(9)});
        palette.itemsInWidth = 2;
        palette.showOnActivate = true;
        palette.contexts = {{.id = 1}};
        palette.launchers = {{.id = 5}};
        return palette;
    }
    void storePalettes(std::vector<Palette> palettes) { document->palettes = std::move(palettes); }

    PanelId panelOf(EntityID paletteID) const { return manager->panels().at(paletteID).panel; }
    bool isVisible(EntityID paletteID) const {
        auto found = manager->panels().find(paletteID);
        return found != manager->panels().end() &&
               platform.panelHost->isVisible(found->second.panel);
    }
    void runLoop() { driver.runUntilIdle(); }
};

// Layout and placement.

struct GridCase {
    int64_t columns;
    int64_t imageSize;
    size_t shown;
    size_t hidden;
    Size content;
};

TEST(PaletteLayoutTest, ContentSizeFollowsColumnsCellSizeAndShownItems) {
    const GridCase cases[] = {
        // No columns lay out in one; small images get 24-point cells.
        {0, 10, 3, 0, {40, 122}},
        // Five items in two columns of 48-point cells: 2s + 22 wide, 3s + 12 + 16 + 22 high.
        {2, 40, 5, 0, {118, 194}},
        // No shown item still makes one row of the given columns.
        {4, 32, 0, 2, {194, 78}},
        // Hidden items take no cell.
        {3, 32, 3, 1, {148, 78}},
        {3, 32, 4, 0, {148, 124}},
        // Negative sizes fall to the minimum cell.
        {1, -100, 1, 0, {40, 62}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, image " << c.imageSize << ", "
                                        << c.shown << " shown");
        const PanelContent content =
            PaletteManager::layout(gridPalette(c.columns, c.imageSize, c.shown, c.hidden), nullptr);
        EXPECT_EQ(content.size, c.content);
        EXPECT_EQ(content.buttons.size(), c.shown);
    }
}

TEST(PaletteLayoutTest, ButtonsFillRowsFromTheTopBelowTheTitleStrip) {
    const PanelContent content = PaletteManager::layout(gridPalette(2, 40, 5), nullptr);
    std::vector<Rect> frames;
    for (const PanelButton& button : content.buttons) {
        frames.push_back(button.frame);
    }
    EXPECT_THAT(frames, ElementsAre(makeRect(8, 30, 48, 48), makeRect(62, 30, 48, 48),
                                    makeRect(8, 84, 48, 48), makeRect(62, 84, 48, 48),
                                    makeRect(8, 138, 48, 48)));
    EXPECT_EQ(frames.back().maxY(), content.size.height - 8) << "the last row keeps the margin";
}

TEST(PaletteLayoutTest, ButtonsCarryIdentifiersTitlesTagAndFont) {
    DataStore store;
    store.shortcuts.push_back({.id = 4, .name = "Open Mail"});
    store.actions.push_back({.id = 9, .name = "Beep"});
    store.actions.push_back({.id = 10, .name = ""});
    Palette palette = makePalette(12, {shortcutItem(4), actionItem(9), actionItem(10),
                                       shortcutItem(8, false), shortcutItem(99), actionItem(77)});
    palette.itemsFontSize = 15;

    const PanelContent content = PaletteManager::layout(palette, &store);
    std::vector<std::string> described;
    for (const PanelButton& button : content.buttons) {
        EXPECT_EQ(button.toolTip, button.title);
        EXPECT_EQ(button.tag, 12);
        EXPECT_EQ(button.fontSize, 15);
        described.push_back(button.identifier + " " + button.title);
    }
    EXPECT_THAT(described, ElementsAre("s-4 Open Mail", "a-9 Beep", "a-10 Action", "s-99 Shortcut",
                                       "a-77 Action"));

    for (const PanelButton& button : PaletteManager::layout(palette, nullptr).buttons) {
        EXPECT_EQ(button.title, "?") << "without an engine no name can be read";
    }
}

struct PlacementCase {
    PaletteOrigin corner;
    std::optional<std::string> location;
    Point origin;
};

TEST(PalettePlacementTest, OffsetsCountFromTheCornerOfTheVisibleFrame) {
    // The fake desktop's main screen: 1440 x 900 under a 25-point menu bar, with a 75-point dock
    // along the bottom edge.
    const std::vector<ScreenInfo> screens = {
        {makeRect(0, 0, 1440, 900), makeRect(0, 25, 1440, 800), 2.0, true}};
    const Size size{118, 194};
    const PlacementCase cases[] = {
        {PaletteOrigin::topLeft, std::nullopt, {32, 57}},
        // 100 from the right edge and 50 from the top.
        {PaletteOrigin::topRight, "100, 50", {1222, 75}},
        {PaletteOrigin::bottomRight, "10,20", {1312, 611}},
        {PaletteOrigin::bottomLeft, "0, 0", {0, 631}},
        {PaletteOrigin::bottomLeft, "left, top", {32, 599}},
        // Empty pieces are dropped before blanks are trimmed, so a lone blank is the first piece.
        {PaletteOrigin::topLeft, ",7", {7, 57}},
        {PaletteOrigin::topLeft, "  , 7", {32, 32}},
        {PaletteOrigin::topLeft, "+5, -3.5", {5, 21.5}},
        {PaletteOrigin::topLeft, "12px, 1e1", {32, 35}},
        {PaletteOrigin::topLeft, "nan, inf", {32, 57}},
        {PaletteOrigin::topLeft, "", {32, 57}},
    };
    for (const PlacementCase& c : cases) {
        Palette palette = makePalette(1, {});
        palette.locationOrigin = c.corner;
        palette.location = c.location;
        SCOPED_TRACE(testing::Message()
                     << "corner " << static_cast<int>(c.corner) << ", location \""
                     << c.location.value_or("(none)") << "\"");
        EXPECT_EQ(PaletteManager::placement(palette, size, screens), (Rect{c.origin, size}));
    }
}

TEST(PalettePlacementTest, WithoutAScreenTheFallbackFrameIsUsed) {
    Palette palette = makePalette(1, {});
    palette.location = "0, 0";
    palette.locationOrigin = PaletteOrigin::topRight;
    EXPECT_EQ(PaletteManager::placement(palette, {100, 50}, {}), makeRect(700, 0, 100, 50));
    palette.locationOrigin = PaletteOrigin::bottomLeft;
    EXPECT_EQ(PaletteManager::placement(palette, {100, 50}, {}), makeRect(0, 550, 100, 50));
}

// Windows on the fake desktop.

TEST_F(PaletteManagerTest, ActivationCreatesPlacesAndShowsTheWindow) {
    Palette palette = toolsPalette();
    palette.location = "100, 50";
    palette.locationOrigin = PaletteOrigin::topRight;
    palette.itemsImageSize = 40;
    manager->contextsDidChange({palette}, {1});

    EXPECT_THAT(
        desktop->journalLines(),
        ElementsAre("panel-created 1 \"Tools\" {0, 0, 200, 120}",
                    "panel-content 1 118x86 [s-4:\"Open Mail\", a-9:\"Beep\"]",
                    "panel-frame 1 {1222, 75, 118, 86}", "panel-shown 1 {1222, 75, 118, 86}"));
    const std::optional<fake::FakePanel> panel = desktop->panel(panelOf(7));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->options, PaletteManager::windowOptions(palette));
    EXPECT_EQ(panel->options.level, PanelLevel::floating);
    EXPECT_TRUE(panel->options.nonActivating && panel->options.hasCloseButton &&
                panel->options.visibleOnAllSpaces);
    EXPECT_FALSE(panel->options.hidesWhenApplicationDeactivates);
    EXPECT_EQ(panel->content.buttons.at(1).frame, makeRect(62, 30, 48, 48));
    EXPECT_EQ(manager->panels().at(7), (PaletteManager::PanelState{panelOf(7), 1, false}));
}

TEST_F(PaletteManagerTest, PaletteStaysWhileEitherOfItsContextsIsActive) {
    Palette palette = toolsPalette();
    palette.contexts = {{.id = 1}, {.id = 2}, {.id = 3, .isEnabled = false}};
    const std::vector<Palette> palettes = {palette};

    manager->contextsDidChange(palettes, {1});
    manager->contextsDidChange(palettes, {1, 2});
    manager->contextsDidChange(palettes, {2});
    EXPECT_TRUE(isVisible(7));
    EXPECT_EQ(manager->panels().at(7).activationCount, 1);

    manager->contextsDidChange(palettes, {3});
    EXPECT_FALSE(isVisible(7)) << "a disabled reference does not count";
    EXPECT_EQ(manager->panels().at(7).activationCount, 0);
    EXPECT_FALSE(manager->lastContextActive().at(7));

    manager->contextsDidChange(palettes, {});
    manager->releasePalette(7);
    EXPECT_EQ(manager->panels().at(7).activationCount, 0) << "the count never goes below 0";
}

TEST_F(PaletteManagerTest, SecondReleaseHidesUnlessALauncherShowedThePalette) {
    const Palette palette = toolsPalette();
    manager->showPalette(palette);
    manager->showPalette(palette);
    manager->releasePalette(7);
    EXPECT_TRUE(isVisible(7));
    manager->releasePalette(7);
    EXPECT_FALSE(isVisible(7));

    manager->showPalette(palette);
    manager->togglePalettes(5, {palette}, {1});  // hides the visible window
    manager->togglePalettes(5, {palette}, {1});  // and shows it again, by launcher
    manager->releasePalette(7);
    EXPECT_TRUE(isVisible(7));
    EXPECT_EQ(manager->panels().at(7), (PaletteManager::PanelState{panelOf(7), 0, true}));
    EXPECT_EQ(desktop->panels().size(), 1u) << "one window for the palette's whole life";
}

TEST_F(PaletteManagerTest, LauncherHidesAVisiblePaletteEvenWhileItsContextIsActive) {
    const std::vector<Palette> palettes = {toolsPalette()};
    manager->contextsDidChange(palettes, {1});

    manager->togglePalettes(5, palettes, {1});
    EXPECT_FALSE(isVisible(7));
    EXPECT_EQ(manager->panels().at(7), (PaletteManager::PanelState{panelOf(7), 1, false}));

    manager->togglePalettes(5, palettes, {1});
    EXPECT_TRUE(isVisible(7));
    EXPECT_TRUE(manager->panels().at(7).shownByLauncher);

    manager->contextsDidChange(palettes, {});
    EXPECT_TRUE(isVisible(7)) << "the launcher still holds it";
    manager->togglePalettes(5, palettes, {1});
    EXPECT_FALSE(isVisible(7));
}

TEST_F(PaletteManagerTest, LaunchersToggleOnlyPalettesThatListThemEnabledAndAreLive) {
    Palette listed = toolsPalette(7);
    listed.showOnActivate = false;
    Palette disabledRef = toolsPalette(8);
    disabledRef.launchers = {{.id = 5, .isEnabled = false}};
    Palette otherContext = toolsPalette(9);
    otherContext.contexts = {{.id = 2}};
    Palette empty = toolsPalette(10);
    empty.items = {shortcutItem(4, false)};

    manager->togglePalettes(5, {listed, disabledRef, otherContext, empty}, {1});
    EXPECT_TRUE(isVisible(7));
    EXPECT_EQ(manager->panels().size(), 1u) << "no window for the others";

    manager->togglePalettes(6, {listed}, {1});
    EXPECT_TRUE(isVisible(7)) << "another launcher";
    manager->togglePalettes(5, {listed}, {});
    EXPECT_TRUE(isVisible(7)) << "outside its context the palette is left alone";
}

TEST_F(PaletteManagerTest, PaletteWithoutShownItemsIgnoresItsContextTransitions) {
    Palette palette = toolsPalette();
    palette.items = {shortcutItem(4, false)};
    manager->contextsDidChange({palette}, {1});
    EXPECT_THAT(manager->panels(), IsEmpty());
    EXPECT_TRUE(manager->lastContextActive().at(7));
    EXPECT_THAT(desktop->journalLines(), IsEmpty());

    Palette quiet = toolsPalette();
    quiet.showOnActivate = false;
    manager->contextsDidChange({quiet}, {});
    manager->contextsDidChange({quiet}, {1});
    EXPECT_THAT(manager->panels(), IsEmpty());
}

TEST_F(PaletteManagerTest, EveryPresentRebuildsTheButtonsFromTheDocument) {
    const std::vector<Palette> palettes = {toolsPalette()};
    manager->contextsDidChange(palettes, {1});
    document->shortcuts.front().name = "Compose";
    manager->contextsDidChange(palettes, {});
    manager->contextsDidChange(palettes, {1});
    EXPECT_EQ(desktop->panel(panelOf(7))->content.buttons.front().title, "Compose");
}

TEST_F(PaletteManagerTest, RemovedPalettesLoseTheirWindowAndState) {
    const std::vector<Palette> palettes = {toolsPalette(7), toolsPalette(8)};
    manager->contextsDidChange(palettes, {1});
    const PanelId gone = panelOf(8);

    manager->removePalettes({palettes[0]});
    EXPECT_THAT(manager->panels(), ElementsAre(testing::Key(EntityID{7})));
    EXPECT_THAT(manager->lastContextActive(), ElementsAre(testing::Key(EntityID{7})));
    EXPECT_FALSE(desktop->panel(gone)) << "the window was closed";

    manager->hideAllPalettes();
    EXPECT_THAT(manager->panels(), IsEmpty());
    EXPECT_THAT(manager->lastContextActive(), IsEmpty());
    EXPECT_THAT(desktop->panels(), IsEmpty());

    manager->contextsDidChange(palettes, {1});
    EXPECT_EQ(desktop->visiblePanels().size(), 2u) << "a fresh start shows them again";
    manager.reset();
    EXPECT_THAT(desktop->panels(), IsEmpty()) << "the manager's windows go with it";
}

// Clicks.

TEST_F(PaletteManagerTest, ClicksRunTheButtonsTargets) {
    const Palette palette = toolsPalette();
    storePalettes({palette});
    manager->contextsDidChange({palette}, {1});

    ASSERT_TRUE(desktop->clickPanelButton(panelOf(7), "s-4"));
    ASSERT_TRUE(desktop->clickPanelButton(panelOf(7), "a-9"));
    EXPECT_THAT(runs, IsEmpty()) << "clicks arrive on the loop";
    runLoop();
    EXPECT_THAT(runs, ElementsAre("shortcut 4", "action 9"));
}

TEST_F(PaletteManagerTest, ClicksThatNoLongerMatchTheDocumentRunNothing) {
    const Palette palette = toolsPalette();
    storePalettes({palette});
    manager->contextsDidChange({palette}, {1});
    const PanelId panel = panelOf(7);

    // A panel of someone else with a button that looks like a palette's.
    const PanelId foreign = platform.panelHost->createPanel({"Guide"});
    platform.panelHost->setContent(foreign, {{50, 50}, {{"s-4", "Open Mail", "", {}, 7, 12}}});
    platform.panelHost->show(foreign);
    ASSERT_TRUE(desktop->clickPanelButton(foreign, "s-4"));

    // The item left the palette since the layout.
    document->palettes.front().items = {actionItem(9)};
    ASSERT_TRUE(desktop->clickPanelButton(panel, "s-4"));
    runLoop();

    // The palette was deleted since the layout.
    document->palettes.clear();
    ASSERT_TRUE(desktop->clickPanelButton(panel, "a-9"));
    runLoop();

    // The engine is gone.
    storePalettes({palette});
    manager->readDocument = [] { return std::shared_ptr<const DataStore>(); };
    ASSERT_TRUE(desktop->clickPanelButton(panel, "a-9"));
    runLoop();

    EXPECT_THAT(runs, IsEmpty());
}

}  // namespace
}  // namespace orvex
