/*
 * Holds the prepared hotkey index to the answers of the plain scan over all launchers. A seeded
 * generator makes documents, typed buffers, strokes and press states, and each event is put to
 * both sides as a key-down and as a key-up; the two decisions must be equal. The scan serves as
 * the reference, so a rule changed in one place has to be changed in the other. Two smaller tests
 * cover replacing the document and listing the strokes that can begin or continue a hotkey.
 */
#include <gtest/gtest.h>

#include <random>

#include "HotkeyTestLaunchers.h"
#include "triggers/HotkeyIndex.h"
#include "triggers/HotkeyMatcher.h"

namespace orvex {
namespace {

using namespace testing_hotkeys;

// Documents and key events drawn from a deliberately small alphabet, so that shared prefixes,
// equal strokes, duplicates and flags outside the mask come up all the time.
class Generator {
  public:
    // A fixed seed repeats the same run with the same standard library. Another library may draw
    // differently, as the standard doesn't fix how uniform_int_distribution maps its numbers.
    explicit Generator(uint32_t seed) : random_(seed) {}

    HotkeyStroke stroke() {
        static constexpr int64_t keys[] = {KeyCodes::a, KeyCodes::k, KeyCodes::v};
        // Fn and the numeric pad bit are ignored in matching while Caps Lock counts, so these six
        // values come down to four: none, Command, Control and Caps Lock. With three keys that
        // leaves twelve distinct strokes, few enough for random ones to meet often.
        static constexpr uint64_t flags[] = {0,
                                             KeyFlags::command,
                                             KeyFlags::control,
                                             KeyFlags::capsLock,
                                             KeyFlags::secondaryFn,
                                             KeyFlags::command | KeyFlags::numericPad};
        return {keys[pick(3)], flags[pick(6)]};
    }

    std::vector<Launcher> launchers() {
        // From 0 to 24 launchers, so an empty document is among the possible ones.
        std::vector<Launcher> result(pick(25));
        for (Launcher& launcher : result) {
            // Small identifiers, so that two launchers sometimes share one.
            const auto id = static_cast<EntityID>(1 + pick(20));
            if (pick(8) == 0) {
                launcher = notAHotkey(id);
                continue;
            }
            // One to three strokes; a length of one yields an ordinary single-stroke hotkey from
            // the same helper.
            std::vector<HotkeyStroke> strokes(1 + pick(3));
            for (HotkeyStroke& s : strokes) {
                s = stroke();
            }
            launcher = sequence(id, strokes, pick(4) == 0);
            // This needs a launcher holding a hotkey trigger, as std::get throws otherwise; the
            // other kind has already left through the `continue` above.
            auto& trigger = std::get<HotkeyTrigger>(launcher.trigger);
            // Zero is listed apart from absent because both settings give it a meaning: a hold of
            // 0 is a tap, and a repeat delay of 0 fires once.
            static const std::optional<float> durations[] = {std::nullopt, 0.f, 0.5f, 1.f};
            trigger.holdDuration = durations[pick(4)];
            trigger.repeatEnabled = pick(3) == 0;
            trigger.repeatDelay = durations[pick(4)];
            // Sequences sharing their start may wait differently long for the next stroke.
            static const double timeouts[] = {0.5, 0.1, 2, 0, -1};
            trigger.sequenceTimeout = timeouts[pick(5)];
        }
        return result;
    }

    // The buffer is drawn without regard to the launchers, so it may hold strokes that begin no
    // sequence at all.
    std::vector<HotkeyStroke> buffer() {
        std::vector<HotkeyStroke> result(pick(4));
        for (HotkeyStroke& s : result) {
            s = stroke();
        }
        return result;
    }

    // The parts are drawn independently, so deferred taps may come without a session key or the
    // key without any taps. Both sides have to agree on such states too.
    HotkeyPressState pressState() {
        HotkeyPressState state;
        for (size_t i = pick(3); i > 0; --i) {
            state.deferredTapLauncherIDs.insert(static_cast<EntityID>(1 + pick(20)));
            state.holdFiredLauncherIDs.insert(static_cast<EntityID>(1 + pick(20)));
        }
        if (pick(2) == 0) {
            // The session key is the key code written as text, for example "40" for K.
            state.deferredTapSessionKey = std::to_string(stroke().keycode);
        }
        return state;
    }

    size_t pick(size_t count) {
        // `count` must be at least 1: with 0 the subtraction would wrap around to the largest
        // size_t.
        return std::uniform_int_distribution<size_t>(0, count - 1)(random_);
    }

  private:
    std::mt19937 random_;
};

TEST(HotkeyIndexTest, DecidesExactlyAsTheScanOverGeneratedDocumentsAndEvents) {
    Generator generate(20260101);
    for (int document = 0; document < 150; ++document) {
        const std::vector<Launcher> launchers = generate.launchers();
        const HotkeyIndex index(launchers);
        // 150 documents with 100 events each make 15,000 comparisons in either direction of the
        // key. ASSERT ends the test at the first difference, whose document and event numbers are
        // printed.
        for (int event = 0; event < 100; ++event) {
            const auto buffer = generate.buffer();
            const HotkeyStroke stroke = generate.stroke();
            const bool isAutorepeat = generate.pick(4) == 0;
            const HotkeyPressState state = generate.pressState();

            const auto scanDown = HotkeyMatcher::keyDown(launchers, buffer, stroke, isAutorepeat);
            const auto indexDown = index.keyDown(buffer, stroke, isAutorepeat);
            ASSERT_EQ(indexDown, scanDown)
                << "document " << document << " event " << event << "\nscan  " << describe(scanDown)
                << "\nindex " << describe(indexDown);
            const auto scanUp = HotkeyMatcher::keyUp(launchers, buffer, stroke, state);
            const auto indexUp = index.keyUp(buffer, stroke, state);
            ASSERT_EQ(indexUp, scanUp)
                << "document " << document << " event " << event << "\nscan  " << describe(scanUp)
                << "\nindex " << describe(indexUp);
        }
    }
}

TEST(HotkeyIndexTest, RebuildForgetsTheLaunchersOfThePreviousDocument) {
    HotkeyIndex index({tap(1, cmdK), sequence(2, {ctrlK, bareA}), onRelease(3, f5)});
    EXPECT_EQ(index.size(), 3u);

    const std::vector<Launcher> next = {tap(4, f5), notAHotkey(5)};
    index.rebuild(next);
    EXPECT_EQ(index.size(), 1u);
    // The first two strokes belonged only to the old document, so an entry left behind by the
    // rebuild would show up as a difference from the scan of the new one.
    for (const HotkeyStroke& stroke : {cmdK, ctrlK, f5}) {
        EXPECT_EQ(index.keyDown({}, stroke), HotkeyMatcher::keyDown(next, {}, stroke));
        EXPECT_EQ(index.keyUp({ctrlK, bareA}, stroke, {}),
                  HotkeyMatcher::keyUp(next, {ctrlK, bareA}, stroke, {}));
    }
}

TEST(HotkeyIndexTest, FirstStrokesAndTheContinuationsOfTheTypedStrokes) {
    const HotkeyStroke cmdKOnKeypad{cmdK.keycode, cmdK.modifiers | KeyFlags::numericPad};
    // Launchers 1 and 5 differ just in the numeric pad bit and share one entry, as do the two
    // sequences beginning with Control-K. The result keeps the order of first appearance, and
    // holds and release sequences count as well.
    const HotkeyIndex index({tap(1, cmdKOnKeypad), sequence(2, {ctrlK, bareA, f5}),
                             sequence(3, {ctrlK, f5}, true), hold(4, bareA, 1.f), tap(5, cmdK)});
    EXPECT_EQ(index.firstStrokes(), (std::vector<HotkeyStroke>{cmdK, ctrlK, bareA}));

    struct Case {
        std::vector<HotkeyStroke> buffer;
        std::vector<HotkeyStroke> continuations;
    };
    // An empty buffer has no continuations, since first strokes are asked for separately. After
    // Control-K, sequence 2 goes on with A and sequence 3 with F5; a complete sequence or a
    // single-stroke hotkey leads nowhere.
    for (const Case& c : {Case{{}, {}}, Case{{ctrlK}, {bareA, f5}}, Case{{ctrlK, bareA}, {f5}},
                          Case{{ctrlK, bareA, f5}, {}}, Case{{cmdK}, {}}}) {
        EXPECT_EQ(index.continuations(c.buffer), c.continuations) << c.buffer.size();
    }
}

}  // namespace
}  // namespace orvex
