/*
 * Checks the services of the simulated desktop other than alerts and the keyboard tap: system
 * events, pasteboard, preferences, speech, cloud files, logs, screen capture and windows. A test
 * sets the scene or acts as the user through desktop, calls the service through platform, and
 * compares the results or the journal. Notifications are queued until runLoop drains the main
 * loop, while timed work such as speech needs driver.advance to move the manual clock. Requests
 * made through platform are journaled at the call, so several tests read the journal without
 * running the loop.
 */
#include "FakeDesktopFixture.h"

namespace orvex::fake {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

using FakeDesktopTest = FakeDesktopFixture;

TEST_F(FakeDesktopTest, PlatformIsCompleteAndHandsOutTheSameServices) {
    EXPECT_EQ(platform.name(), "fake");
    EXPECT_TRUE(platform.isComplete());
    // A second call to platform() must hand out the same workspace object, not a new one, or state
    // set through one copy would be missing from the other.
    EXPECT_EQ(desktop->platform().workspace, platform.workspace);
}

// Power, network and clock events come from three separate services, yet must arrive in one common
// order. The subscriptions are made in a different order from the events, so delivery by service
// or by subscription would fail the comparison.
TEST_F(FakeDesktopTest, SystemEventsArriveOnTheLoopInTheOrderTheyHappened) {
    std::vector<std::string> events;
    Subscription a =
        platform.powerEvents->onWillSleep.subscribe([&] { events.push_back("sleep"); });
    Subscription b = platform.powerEvents->onDidWake.subscribe([&] { events.push_back("wake"); });
    Subscription c =
        platform.powerEvents->onWillPowerOff.subscribe([&] { events.push_back("power-off"); });
    Subscription d = platform.networkEvents->onNetworkConfigurationChanged.subscribe(
        [&] { events.push_back("network"); });
    Subscription e = platform.clockEvents->onClockSet.subscribe([&] { events.push_back("clock"); });
    Subscription f = platform.clockEvents->onTimeZoneChanged.subscribe(
        [&](const std::string& zone) { events.push_back("zone " + zone); });

    desktop->sleep();
    desktop->wake();
    desktop->changeTimeZone("Asia/Tokyo");
    desktop->changeNetworkConfiguration();
    desktop->clockWasSet();
    desktop->powerOff();
    EXPECT_TRUE(events.empty());
    runLoop();

    EXPECT_THAT(events,
                ElementsAre("sleep", "wake", "zone Asia/Tokyo", "network", "clock", "power-off"));
}

TEST_F(FakeDesktopTest, JournalKeepsEveryRequestInOrderAcrossServices) {
    // The user's own copy raises the pasteboard's change count but is no request of the program,
    // so it has no journal line. With the write that follows, the count is 2.
    desktop->copyText("from the user");
    platform.pasteboard->writeString("from a shortcut");
    platform.inputSynthesizer->typeText("héllo");
    platform.inputSynthesizer->postMouseEvent(
        {MouseEventType::buttonDown, {10, 20}, MouseButton::right, 2});
    platform.inputSynthesizer->postScrollEvent({-3, 0});
    platform.userDefaults->setValue("orvex.macGuideAgent.enabled", true);
    // This key was not set in the test, and the removal is journaled all the same.
    platform.userDefaults->removeValue("oxGuideOverlayEnabled");
    platform.scriptRunner->run({"automation", "return 1"});

    EXPECT_EQ(platform.pasteboard->readString(), "from a shortcut");
    EXPECT_EQ(platform.pasteboard->changeCount(), 2);
    // A posted mouse event also moves the simulated pointer to its position.
    EXPECT_EQ(platform.inputSynthesizer->pointerLocation(), (Point{10, 20}));
    EXPECT_EQ(platform.userDefaults->boolValue("orvex.macGuideAgent.enabled"), true);
    // A stored boolean is not converted when it is read as a string.
    EXPECT_EQ(platform.userDefaults->stringValue("orvex.macGuideAgent.enabled"), std::nullopt);
    EXPECT_THAT(
        desktop->journalLines(),
        ElementsAre("pasteboard-write \"from a shortcut\"", "type-text \"héllo\"",
                    "post-mouse buttonDown right (10, 20) click=2", "post-scroll dy=-3 dx=0",
                    "preference-set orvex.macGuideAgent.enabled=true",
                    "preference-remove oxGuideOverlayEnabled", "script automation \"return 1\""));
}

TEST_F(FakeDesktopTest, PasteboardWithoutTextReportsItsTypes) {
    desktop->copyNonText({"image/png"});
    // A pasteboard that holds only an image yields no string at all, which is different from an
    // empty string.
    EXPECT_FALSE(platform.pasteboard->readString());
    EXPECT_THAT(platform.pasteboard->availableTypes(), ElementsAre("image/png"));
}

TEST_F(FakeDesktopTest, SpeechLastsAsLongAsItsWordsOnTheLoopClockAndCanBeStopped) {
    std::vector<bool> endings;
    const auto record = [&](bool finished) { endings.push_back(finished); };
    // Three words at 60 words a minute take three seconds.
    platform.speechSynthesizer->speak({"one two three", "Alex", 60}, record);
    // One millisecond before the end the speech must still be running, which pins the length to
    // exactly 3000 ms.
    driver.advance(2999ms);
    EXPECT_TRUE(platform.speechSynthesizer->isSpeaking());
    driver.advance(1ms);
    EXPECT_FALSE(platform.speechSynthesizer->isSpeaking());

    platform.speechSynthesizer->speak({"a long sentence"}, record);
    EXPECT_TRUE(platform.speechSynthesizer->stopSpeaking());
    // The first stop ended the speech, so the second finds nothing to stop and returns false.
    EXPECT_FALSE(platform.speechSynthesizer->stopSpeaking());
    // Moves far past the point where the stopped sentence would have ended, to show that its
    // callback does not fire a second time.
    driver.advance(10s);

    EXPECT_THAT(endings, ElementsAre(true, false));
    // An unknown voice throws at the call. It adds neither an ending nor a journal line.
    EXPECT_THROW(platform.speechSynthesizer->speak({"hi", "Nobody"}, record), SpeechError);
    EXPECT_THAT(desktop->journalLines(),
                ElementsAre("speak \"one two three\" voice=Alex rate=60", "speech-finished",
                            "speak \"a long sentence\"", "speech-stopped"));
}

TEST_F(FakeDesktopTest, RecognitionDeliversQueuedSpeechAfterItsDurationOrSaysWhyItCannot) {
    std::vector<RecognitionResult> results;
    const auto record = [&](const RecognitionResult& result) { results.push_back(result); };
    // The words must be queued before recognition is asked for; they are delivered once the
    // requested two seconds have passed on the manual clock.
    desktop->queueRecognizedSpeech("open mail");
    platform.speechRecognizer->recognize({"en-US", 2s}, record);
    driver.advance(1s);
    EXPECT_TRUE(results.empty());
    driver.advance(1s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].transcription, "open mail");
    EXPECT_TRUE(results[0].isFinal);

    // One reason for failure: the language asked for, the permission taken away during the pass,
    // and the availability that must be reported.
    struct Case {
        std::string language;
        Permission revoked;
        RecognitionAvailability expected;
    };
    for (const Case& c :
         {Case{"ja-JP", Permission::microphone, RecognitionAvailability::unsupportedLanguage},
          Case{"en-US", Permission::speechRecognition, RecognitionAvailability::notAuthorized}}) {
        desktop->setPermission(c.revoked, false);
        EXPECT_EQ(platform.speechRecognizer->availability(c.language), c.expected) << c.language;
        platform.speechRecognizer->recognize({c.language, 1s}, record);
        driver.advance(1s);
        // A refused recognition reports its error through the callback instead of throwing. The
        // list already holds the first result, so back() is valid even if no new one arrived.
        ASSERT_TRUE(results.back().error) << c.language;
        // Gives the permission back, so that the next pass and the check after the loop are not
        // affected by it.
        desktop->setPermission(c.revoked, true);
    }
    // With every permission restored and a supported language, this setting alone makes
    // recognition unavailable.
    desktop->setRecognitionAvailability(RecognitionAvailability::unavailable);
    EXPECT_EQ(platform.speechRecognizer->availability("en-US"),
              RecognitionAvailability::unavailable);
}

TEST_F(FakeDesktopTest, CloudChangesOfJsonFilesArriveOnlyWhileMonitoring) {
    std::vector<std::string> changed;
    Subscription subscription = platform.cloudContainer->onJsonFileChanged.subscribe(
        [&](const std::string& name) { changed.push_back(name); });
    // Without a cloud folder the container is not available.
    EXPECT_FALSE(platform.cloudContainer->isAvailable());

    desktop->setCloudFolder("/sync/Orvex");
    desktop->changeCloudFile("DataStore.json");  // not monitoring yet
    platform.cloudContainer->startMonitoring();
    // Starting twice counts as one start: there is one journal line, and the next change is
    // reported once.
    platform.cloudContainer->startMonitoring();
    desktop->changeCloudFile("DataStore.json");
    // Dropped because its name does not end in .json.
    desktop->changeCloudFile("notes.txt");
    platform.cloudContainer->stopMonitoring();
    desktop->changeCloudFile("SpeechDictionary.json");
    // The loop runs only after monitoring has stopped, yet the change made while it was on still
    // arrives. What counts is the moment of the change, not the moment of delivery.
    runLoop();

    EXPECT_EQ(platform.cloudContainer->containerPath(), "/sync/Orvex");
    EXPECT_THAT(changed, ElementsAre("DataStore.json"));
    EXPECT_THAT(desktop->journalLines(),
                ElementsAre("cloud-monitoring-started", "cloud-monitoring-stopped"));
}

TEST_F(FakeDesktopTest, LogQueryFiltersByTimeAndPredicateAndKeepsTheNewest) {
    const WallTime start = clock.wallNow();
    // Makes one entry per second, from "event 0" to "event 4". Even numbers come from Mail and odd
    // ones from Finder.
    for (int i = 0; i < 5; ++i) {
        desktop->addLogEntry({start + std::chrono::seconds(i), i % 2 ? "Finder" : "Mail", 10 + i,
                              "com.example", "ui", "info", "event " + std::to_string(i)});
    }
    // Returns the messages found from one to ten seconds after the start. This leaves out "event
    // 0" and keeps "event 1", which lies exactly on the lower bound.
    const auto messages = [&](const std::string& predicate, size_t limit) {
        std::vector<std::string> found;
        for (const LogEntry& entry :
             platform.logStore->query({start + 1s, start + 10s, predicate, limit})) {
            found.push_back(entry.message);
        }
        return found;
    };

    EXPECT_THAT(messages("", 100), ElementsAre("event 1", "event 2", "event 3", "event 4"));
    // Mail wrote events 0, 2 and 4, and only the last contains a 4. The predicate mixes both kinds
    // of quotes, so both must be understood.
    EXPECT_THAT(messages("process == \"Mail\" AND message CONTAINS '4'", 100),
                ElementsAre("event 4"));
    // The limit drops the oldest matches, and the rest still come oldest first.
    EXPECT_THAT(messages("", 2), ElementsAre("event 3", "event 4"));
    // The three mistakes are a single equals sign, an unknown field and a missing closing quote.
    for (const std::string bad : {"process = 'Mail'", "colour == 'red'", "process == 'Mail"}) {
        try {
            messages(bad, 1);
            // Reached only when the query did not throw.
            FAIL() << bad;
        } catch (const LogStoreError& error) {
            EXPECT_EQ(error.kind(), LogStoreError::Kind::invalidPredicate) << bad;
        }
    }
}

TEST_F(FakeDesktopTest, CapturesPaintWindowsFrontMostLastAndNeedPermission) {
    const int32_t pid = desktop->launchApplication({"Editor"});
    const WindowId back = desktop->addWindow({pid, "Back", makeRect(0, 0, 20, 20), 0, 0xFF0000FF});
    // Added later, so it lies in front of the first window. The two overlap where x and y both run
    // from 10 to 20.
    desktop->addWindow({pid, "Front", makeRect(10, 10, 20, 20), 0, 0x00FF00FF});

    // Image pixels count from the region's corner, so pixel (x, y) shows screen point (x - 5, y +
    // 5). Pixel (10, 0) is (5, 5), inside the back window alone, pixel (20, 9) is (15, 14), inside
    // both, and pixel (39, 0) is (34, 5), right of both windows.
    const CapturedImage region = platform.screenCapture->captureRegion(makeRect(-5, 5, 40, 10));
    EXPECT_EQ(region.width, 40);
    EXPECT_EQ(region.height, 10);
    EXPECT_EQ(region.pixel(0, 0), 0x000000FFu) << "left of every screen";
    EXPECT_EQ(region.pixel(10, 0), 0xFF0000FFu);
    EXPECT_EQ(region.pixel(20, 9), 0x00FF00FFu) << "the front window covers the back one";
    EXPECT_EQ(region.pixel(39, 0), 0x1E1E1EFFu) << "desktop";

    const CapturedImage window = platform.screenCapture->captureWindow(back);
    EXPECT_EQ(window.pixel(15, 15), 0xFF0000FFu) << "a window capture ignores what covers it";
    platform.windowServer->minimize(back);
    // A minimized window cannot be captured, even though its id still belongs to a window.
    EXPECT_THROW(platform.screenCapture->captureWindow(back), ScreenCaptureError);

    desktop->setPermission(Permission::screenRecording, false);
    EXPECT_THROW(platform.screenCapture->captureMainScreen(), ScreenCaptureError);
}

TEST_F(FakeDesktopTest, WindowListIsFrontToBackWithHigherLayersFirst) {
    const int32_t pid = desktop->launchApplication({"Editor"});
    // Layer 8 keeps the dialog in front although it was added before the others, which stay on the
    // default layer.
    const WindowId dialog = desktop->addWindow({pid, "Dialog", makeRect(0, 0, 10, 10), 8});
    const WindowId first = desktop->addWindow({pid, "First", makeRect(0, 0, 10, 10)});
    const WindowId second = desktop->addWindow({pid, "Second", makeRect(0, 0, 10, 10)});
    const auto order = [&] {
        std::vector<WindowId> ids;
        for (const WindowInfo& window : platform.windowServer->windows(true)) {
            ids.push_back(window.id);
        }
        return ids;
    };
    // Within one layer the window added last comes first.
    EXPECT_THAT(order(), ElementsAre(dialog, second, first));

    // Raising moves a window to the front of its own layer only, so the dialog stays ahead. The
    // new frame for the second window does not change the order.
    platform.windowServer->raise(first);
    platform.windowServer->setFrame(second, makeRect(5, 5, 50, 50));
    EXPECT_THAT(order(), ElementsAre(dialog, first, second));
    EXPECT_EQ(platform.windowServer->window(second)->frame, makeRect(5, 5, 50, 50));
    EXPECT_THROW(platform.windowServer->raise(9999), WindowServerError);
}

}  // namespace
}  // namespace orvex::fake
