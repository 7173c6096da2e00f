// The tray on a private session bus: the StatusNotifierItem with its dbusmenu, driven by the
// engine on the simulated desktop, read and clicked the way a desktop's tray does.
#include "OXEngineFixture.h"
#include "engine/TrayController.h"
#include "platform/RecordingBusService.h"
#include "platform/TrayReader.h"
#include "platform/linux/dbus/StatusNotifierItem.h"
#include "support/LoopWait.h"
#include "support/PrivateBus.h"

namespace orvex::engine_test {
namespace {

using orvex::testing::labels;
using orvex::testing::PrivateBus;
using orvex::testing::RecordingBusService;
using orvex::testing::runLoopUntil;
using orvex::testing::TrayReader;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The bus name a tray host owns. A test that wants a tray puts a RecordingBusService under it,
// which also records the calls the item makes to it.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Two kinds of time meet here. The bus needs the real loop, which waitFor() runs until something
// has happened, while the engine's delays pass only when driver.advance() moves the simulated
// clock. A click therefore takes both, in that order.
class TrayStatusNotifierTest : public OXEngineFixture {
  protected:
    void SetUp() override {
        // A skip in SetUp() keeps the test's body from running, so no test gets to use the bus
        // pointer while it is null.
        if (!PrivateBus::isInstalled()) {
            GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
        }
        // Each test has a bus of its own, so a watcher name taken in one is not seen in the next.
        bus = std::make_unique<PrivateBus>();
    }

    // The engine with a main menu of one shortcut and a "Tools" menu of one action, and its tray.
    // The underscore of the shortcut's name would mark an access key in a dbusmenu label; it is
    // sent doubled.
    void makeTray() {
        hello = addShortcut("Say_Hello", {addAction("hello")});
        const EntityID beep = addAction("beep");
        OXMenu main{.id = store.takeNextID(EntityKind::menu), .name = "Main", .isMainMenu = true};
        main.items = {{.kind = MenuItemKind::shortcut, .targetID = hello}};
        OXMenu tools{.id = store.takeNextID(EntityKind::menu), .name = "Tools"};
        tools.items = {{.kind = MenuItemKind::action, .targetID = beep}};
        store.menus = {main, tools};
        makeEngine();
        item = std::make_shared<StatusNotifierItem>(loop, "orvex", bus->address());
        // Set here, while the tests call start() themselves after makeTray(), so that the first
        // note about the tray is not missed.
        item->onNote = [this](const std::string& note) { notes.push_back(note); };
        tray = TrayController::create(engine, item, platform.userDefaults, {});
        // The subscription goes into a member so that it outlasts this method; click() relies on
        // the log lines it brings in.
        logged = engine->observeLogEntries([this](const OXEngine::LogEntry& entry) {
            logLines.push_back(entry.shortcutName + ": " + entry.message);
        });
    }

    bool waitFor(const std::function<bool()>& done) { return runLoopUntil(loop, done); }

    // Clicks the entry, waits until the engine has taken the request (it logs every run it is
    // asked for, and every start and stop), and lets the run request's delay pass.
    void click(TrayReader& reader, const std::string& label) {
        // Counted before the click, so a line logged while the click is still under way counts
        // too. This local number hides the subscription member of the same name.
        const size_t logged = logLines.size();
        // An empty answer means that the click was accepted; otherwise the text is shown as the
        // failure. An ASSERT here leaves only click(), and the test that called it goes on.
        ASSERT_EQ(reader.click(reader.idOf(label)), "") << label;
        ASSERT_TRUE(waitFor([&] { return logLines.size() > logged; })) << label;
        driver.advance(std::chrono::seconds(1));
    }

    std::unique_ptr<PrivateBus> bus;
    EntityID hello = 0;
    std::shared_ptr<StatusNotifierItem> item;
    std::shared_ptr<TrayController> tray;
    std::vector<std::string> notes;
    std::vector<std::string> logLines;
    // Declared last and so destroyed first: the callback behind it appends to logLines, which must
    // still exist until the subscription has ended.
    Subscription logged;
};

TEST_F(TrayStatusNotifierTest, TheItemRegistersAndItsMenuIsTheDocumentsMenus) {
    // The watcher owns its name before the item starts, so the item finds it at once.
    RecordingBusService watcher(bus->address(), kWatcher);
    makeTray();
    item->start();
    ASSERT_TRUE(waitFor([&] { return !notes.empty(); }));
    // Exactly one call is expected: the item gives the watcher its own bus name, the same name the
    // reader uses below.
    EXPECT_THAT(watcher.calls(),
                ElementsAre("/StatusNotifierWatcher "
                            "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem \"" +
                            item->busName() + "\""));
    EXPECT_THAT(notes, ElementsAre(StartsWith("Tray: ")));
    TrayReader reader(bus->address(), item->busName());
    EXPECT_THAT(labels(reader.layout()),
                ElementsAre("[Engine running]", "Stop engine", "---", "Say__Hello", "Tools",
                            "  beep", "---", "Open log", "Edit shortcuts"));
}

TEST_F(TrayStatusNotifierTest, AClickRunsTheItemsShortcutAndStopStopsTheEngine) {
    RecordingBusService watcher(bus->address(), kWatcher);
    makeTray();
    item->start();
    TrayReader reader(bus->address(), item->busName());
    // Entries are looked up by the label as sent over the bus, hence the doubled underscore.
    click(reader, "Say__Hello");
    EXPECT_THAT(ran, ElementsAre("hello"));
    click(reader, "beep");
    // ran grows over the whole test, so this list also shows that the second click did not run the
    // first shortcut again.
    EXPECT_THAT(ran, ElementsAre("hello", "beep"));

    click(reader, "Stop engine");
    EXPECT_FALSE(engine->isRunning());
    // Only the two engine lines matter here. The document's menus are still in the layout, so a
    // full comparison would have to repeat them.
    EXPECT_THAT(labels(reader.layout()),
                ::testing::IsSupersetOf({"[Engine stopped]", "Start engine"}));
}

TEST_F(TrayStatusNotifierTest, GroupsOfClicksAndSingleLabelsAreServedToo) {
    RecordingBusService watcher(bus->address(), kWatcher);
    makeTray();
    item->start();
    TrayReader reader(bus->address(), item->busName());
    const int32_t beep = reader.idOf("beep");
    EXPECT_EQ(reader.textProperty(beep, "label"), "beep");
    // An unknown identifier gets an error that names it, not an empty label that could pass for a
    // real one.
    EXPECT_THAT(reader.textProperty(9999, "label"), StartsWith("error: no menu entry 9999"));

    const size_t logged = logLines.size();
    // The answer lists the identifiers that were not found. One unknown entry does not hold up the
    // rest: "beep" stands after 9999 in the group and still runs.
    EXPECT_THAT(reader.clickGroup({9999, beep}), ElementsAre(9999));
    ASSERT_TRUE(waitFor([&] { return logLines.size() > logged; }));
    driver.advance(std::chrono::seconds(1));
    EXPECT_THAT(ran, ElementsAre("beep"));
}

TEST_F(TrayStatusNotifierTest, TheMenuFollowsTheDocumentAndTheLastFailure) {
    RecordingBusService watcher(bus->address(), kWatcher);
    makeTray();
    item->start();
    TrayReader reader(bus->address(), item->busName());
    // Taken before the edit, so that the wait below ends on an update that came after it.
    const int before = reader.layoutUpdates;

    // A copy is edited, and the engine learns of it only through setDataStore(). The new
    // identifiers are taken from the copy as well, so its counters move along with its contents.
    DataStore edited = engine->dataStore();
    const EntityID failing = edited.takeNextID(EntityKind::action);
    // The parameters make this action fail with the given message, which turns up again in the
    // last line of the test.
    edited.actions.push_back(Action{
        .id = failing,
        .name = "broken",
        .pluginClass = kRecord,
        .params = {{"label", "broken"}, {"result", "fail"}, {"message", "the app is gone"}}});
    const EntityID bye = edited.takeNextID(EntityKind::shortcut);
    edited.shortcuts.push_back(Shortcut{.id = bye, .name = "Bye", .isActive = true});
    edited.shortcuts.back().actions.push_back(ActionReference{.id = failing});
    for (OXMenu& menu : edited.menus) {
        if (menu.isMainMenu) {
            // Goes to the end of the main menu, so "Bye" appears after "Say__Hello" and before the
            // "Tools" submenu.
            menu.items.push_back({.kind = MenuItemKind::shortcut, .targetID = bye});
        }
    }
    engine->setDataStore(edited);
    // The reader has to process its own connection on every turn, or it would not take in the
    // update the loop has just let the item send.
    ASSERT_TRUE(waitFor([&] {
        reader.process();
        return reader.layoutUpdates > before;
    }));
    EXPECT_THAT(labels(reader.layout()),
                ElementsAre("[Engine running]", "Stop engine", "---", "Say__Hello", "Bye", "Tools",
                            "  beep", "---", "Open log", "Edit shortcuts"));

    click(reader, "Bye");
    // The action is recorded as run although it fails; the failure itself shows only in the menu.
    EXPECT_THAT(ran, ElementsAre("broken"));
    EXPECT_THAT(labels(reader.layout()),
                ::testing::Contains("[Last failure: Bye: broken: the app is gone]"));
}

TEST_F(TrayStatusNotifierTest, WithoutAWatcherThereIsNoTrayUntilOneAppears) {
    makeTray();
    item->start();
    ASSERT_TRUE(waitFor([&] { return !notes.empty(); }));
    // A missing watcher is reported in a note and is not the end: the item goes on waiting for
    // one.
    EXPECT_THAT(notes, ElementsAre(StartsWith("No tray: no StatusNotifierWatcher")));

    RecordingBusService watcher(bus->address(), kWatcher);
    // start() is not called again. The second note comes because the name has appeared on the bus,
    // and the single call checked below shows that the item registered just once.
    ASSERT_TRUE(waitFor([&] { return notes.size() == 2; }));
    EXPECT_THAT(notes[1], StartsWith("Tray: "));
    EXPECT_EQ(watcher.calls().size(), 1u);
}

}  // namespace
}  // namespace orvex::engine_test
