// The tray on a private session bus: the StatusNotifierItem with its dbusmenu, driven by the
// engine on the simulated desktop, read and clicked the way a desktop's tray does.
#include <systemd/sd-bus.h>

#include <atomic>

#include "OXEngineFixture.h"
#include "engine/TrayController.h"
#include "platform/RecordingBusService.h"
#include "platform/linux/dbus/StatusNotifierItem.h"
#include "support/LoopWait.h"
#include "support/PrivateBus.h"

namespace orvex::engine_test {
namespace {

using orvex::testing::PrivateBus;
using orvex::testing::RecordingBusService;
using orvex::testing::runLoopUntil;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// A tray as a desktop runs it: it reads the item's menu layout, clicks entries and counts the
// menu's LayoutUpdated signals.
class TrayReader {
  public:
    TrayReader(const std::string& address, std::string item) : item_(std::move(item)) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) {
            throw std::runtime_error("the tray reader cannot reach the bus");
        }
        sd_bus_match_signal(bus_, nullptr, item_.c_str(), StatusNotifierItem::kMenuPath,
                            "com.canonical.dbusmenu", "LayoutUpdated", &TrayReader::updated, this);
    }
    ~TrayReader() { sd_bus_flush_close_unref(bus_); }

    // The whole menu: one line per entry, "label #id", submenus indented, disabled entries in
    // brackets, separators as "---".
    std::vector<std::string> layout() {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int result = sd_bus_call_method(bus_, item_.c_str(), StatusNotifierItem::kMenuPath,
                                              "com.canonical.dbusmenu", "GetLayout", &error, &reply,
                                              "iias", 0, -1, 0);
        std::vector<std::string> lines;
        if (result < 0) {
            lines.push_back(std::string("error: ") + (error.message ? error.message : ""));
        } else {
            uint32_t revision = 0;
            sd_bus_message_read(reply, "u", &revision);
            readEntry(reply, "", lines);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        // The root's own line says nothing, and its entries are not indented.
        if (!lines.empty() && !lines.front().starts_with("error")) {
            lines.erase(lines.begin());
            for (std::string& line : lines) {
                line.erase(0, 2);
            }
        }
        return lines;
    }

    int32_t idOf(const std::string& label) {
        for (const std::string& line : layout()) {
            const auto mark = line.rfind(" #");
            if (mark != std::string::npos && line.find(label + " #") != std::string::npos) {
                return std::stoi(line.substr(mark + 2));
            }
        }
        return -1;
    }

    // The item's refusal, if it refuses.
    std::string click(int32_t id) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_call_method(bus_, item_.c_str(), StatusNotifierItem::kMenuPath,
                           "com.canonical.dbusmenu", "Event", &error, nullptr, "isvu", id,
                           "clicked", "s", "", 0u);
        std::string refusal = error.message ? error.message : "";
        sd_bus_error_free(&error);
        return refusal;
    }

    // Takes in the signals that have arrived.
    void process() {
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
    }

    std::atomic<int> layoutUpdates{0};

  private:
    static int updated(sd_bus_message*, void* self, sd_bus_error*) {
        ++static_cast<TrayReader*>(self)->layoutUpdates;
        return 0;
    }

    static void readEntry(sd_bus_message* reply, const std::string& indent,
                          std::vector<std::string>& lines) {
        int32_t id = 0;
        sd_bus_message_enter_container(reply, 'r', "ia{sv}av");
        sd_bus_message_read_basic(reply, 'i', &id);
        std::string label;
        bool enabled = true;
        bool separator = false;
        sd_bus_message_enter_container(reply, 'a', "{sv}");
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* name = nullptr;
            sd_bus_message_read_basic(reply, 's', &name);
            const std::string property = name;
            if (property == "enabled") {
                int value = 1;
                sd_bus_message_read(reply, "v", "b", &value);
                enabled = value != 0;
            } else if (property == "label" || property == "type") {
                const char* value = nullptr;
                sd_bus_message_read(reply, "v", "s", &value);
                if (property == "label") {
                    label = value;
                } else {
                    separator = std::string(value) == "separator";
                }
            } else {
                sd_bus_message_skip(reply, "v");
            }
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
        lines.push_back(separator ? indent + "---"
                                  : indent + (enabled ? label : "[" + label + "]") + " #" +
                                        std::to_string(id));
        sd_bus_message_enter_container(reply, 'a', "v");
        while (sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
            readEntry(reply, indent + "  ", lines);
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
        sd_bus_message_exit_container(reply);
    }

    sd_bus* bus_ = nullptr;
    std::string item_;
};

// Lines without their identifiers, for comparing whole menus.
std::vector<std::string> labels(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        if (const auto mark = line.rfind(" #"); mark != std::string::npos) {
            line.erase(mark);
        }
    }
    return lines;
}

class TrayStatusNotifierTest : public OXEngineFixture {
  protected:
    void SetUp() override {
        if (!PrivateBus::isInstalled()) {
            GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
        }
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
        item->onNote = [this](const std::string& note) { notes.push_back(note); };
        tray = TrayController::create(engine, item, platform.userDefaults, {});
        logged = engine->observeLogEntries([this](const OXEngine::LogEntry& entry) {
            logLines.push_back(entry.shortcutName + ": " + entry.message);
        });
    }

    bool waitFor(const std::function<bool()>& done) { return runLoopUntil(loop, done); }

    // Clicks the entry, waits until the engine has taken the request (it logs every run it is
    // asked for, and every start and stop), and lets the run request's delay pass.
    void click(TrayReader& reader, const std::string& label) {
        const size_t logged = logLines.size();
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
    Subscription logged;
};

TEST_F(TrayStatusNotifierTest, TheItemRegistersAndItsMenuIsTheDocumentsMenus) {
    RecordingBusService watcher(bus->address(), kWatcher);
    makeTray();
    item->start();
    ASSERT_TRUE(waitFor([&] { return !notes.empty(); }));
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
    click(reader, "Say__Hello");
    EXPECT_THAT(ran, ElementsAre("hello"));
    click(reader, "beep");
    EXPECT_THAT(ran, ElementsAre("hello", "beep"));

    click(reader, "Stop engine");
    EXPECT_FALSE(engine->isRunning());
    EXPECT_THAT(labels(reader.layout()),
                ::testing::IsSupersetOf({"[Engine stopped]", "Start engine"}));
}

TEST_F(TrayStatusNotifierTest, TheMenuFollowsTheDocumentAndTheLastFailure) {
    RecordingBusService watcher(bus->address(), kWatcher);
    makeTray();
    item->start();
    TrayReader reader(bus->address(), item->busName());
    const int before = reader.layoutUpdates;

    DataStore edited = engine->dataStore();
    const EntityID failing = edited.takeNextID(EntityKind::action);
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
            menu.items.push_back({.kind = MenuItemKind::shortcut, .targetID = bye});
        }
    }
    engine->setDataStore(edited);
    ASSERT_TRUE(waitFor([&] {
        reader.process();
        return reader.layoutUpdates > before;
    }));
    EXPECT_THAT(labels(reader.layout()),
                ElementsAre("[Engine running]", "Stop engine", "---", "Say__Hello", "Bye", "Tools",
                            "  beep", "---", "Open log", "Edit shortcuts"));

    click(reader, "Bye");
    EXPECT_THAT(ran, ElementsAre("broken"));
    EXPECT_THAT(labels(reader.layout()),
                ::testing::Contains("[Last failure: Bye: broken: the app is gone]"));
}

TEST_F(TrayStatusNotifierTest, WithoutAWatcherThereIsNoTrayUntilOneAppears) {
    makeTray();
    item->start();
    ASSERT_TRUE(waitFor([&] { return !notes.empty(); }));
    EXPECT_THAT(notes, ElementsAre(StartsWith("No tray: no StatusNotifierWatcher")));

    RecordingBusService watcher(bus->address(), kWatcher);
    ASSERT_TRUE(waitFor([&] { return notes.size() == 2; }));
    EXPECT_THAT(notes[1], StartsWith("Tray: "));
    EXPECT_EQ(watcher.calls().size(), 1u);
}

}  // namespace
}  // namespace orvex::engine_test
