/*
 * Checks that a DataStore written as readable text reads back as the same store, and that text
 * written by hand is understood, applied or refused with the position of its mistake. The round
 * trip runs through expectRoundTrip, fed with the repository's own documents and with the random
 * ones of DocumentGenerator. The remaining tests start from fixed texts: readReadableDocument
 * builds a store from a whole text, while applyReadableText merges a text into an existing store.
 * Both report mistakes by throwing ReadableFormError, which the tests catch to name the document
 * or compare the position.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "authoring/ReadableDocument.h"
#include "authoring/ReadableFormError.h"
#include "model/DocumentCodec.h"
#include "model/KeyCodeMap.h"

namespace orvex {
namespace {

// A file that cannot be opened gives an empty text and no error, so it shows only in what the
// caller makes of that text.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every document the repository keeps as a fixture or an example.
std::vector<std::filesystem::path> fixtureDocuments() {
    const std::filesystem::path source = ORVEX_SOURCE_DIR;
    std::vector<std::filesystem::path> documents = {source / "docs/example-document.json"};
    for (const auto& folder :
         {source / "tests/simulate/scenarios", source / "tests/fuzz/corpus/document"}) {
        // The iterator throws if the folder does not exist, so moving a fixture folder fails the
        // test and does not quietly shrink the list.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().extension() == ".json") {
                documents.push_back(entry.path());
            }
        }
    }
    return documents;
}

// Writes the store as text and reads it back with the original passed alongside. A
// ReadableFormError is turned into a failure that carries `what` and the text, so the caller's
// loop goes on to the next document.
void expectRoundTrip(const DataStore& store, const std::string& what) {
    const std::string text = readableText(store);
    try {
        const DataStore back = readReadableDocument(text, store);
        // Compared as JSON first because a mismatch then prints both documents; the comparison of
        // the stores themselves follows.
        EXPECT_EQ(encodeJsonText(back), encodeJsonText(store)) << what << "\n" << text;
        EXPECT_TRUE(back == store) << what;
    } catch (const ReadableFormError& error) {
        ADD_FAILURE() << what << ": " << error.what() << "\n" << text;
    }
}

TEST(ReadableDocumentTest, EveryFixtureDocumentReadsBackFromItsText) {
    size_t read = 0;
    for (const auto& path : fixtureDocuments()) {
        DataStore store;
        try {
            // Only decoding may fail without consequence. The round trip stands outside this try,
            // so a document that decodes but cannot be read back from its text counts as a
            // failure.
            store = decodeJsonText<DataStore>(fileText(path));
        } catch (const DocumentDecodingError&) {
            continue;  // the fuzz corpus keeps broken documents too
        }
        expectRoundTrip(store, path.string());
        ++read;
    }
    // Skipped documents leave no trace, so without a lower bound the test would pass even if none
    // had decoded.
    EXPECT_GT(read, 10u);
}

// Documents with what people and older editors leave in them: shared and empty names, names
// that look like suffixes, odd key bits, unknown numbers, texts that look like other values.
class DocumentGenerator {
  public:
    // One generator feeds every draw, so a seed named in a failure rebuilds its document with the
    // same standard library. Adding, removing or reordering a draw changes what the seeds produce
    // from there on.
    explicit DocumentGenerator(unsigned seed) : random_(seed) {}

    // Identifiers are drawn from 1 to 5 without regard to those in use. With six actions at least
    // two share one, and with a single action of id 3 a step may well refer to id 5, which nothing
    // has. Both have to survive the round trip.
    DataStore document() {
        DataStore store;
        const int count = pick(0, 6);
        for (int i = 0; i < count; ++i) {
            store.actions.push_back(Action{.id = id(),
                                           .name = name(),
                                           .pluginClass = text(),
                                           .params = parameters(),
                                           .editorRect = text()});
            store.launchers.push_back(Launcher{.id = id(), .name = name(), .trigger = trigger()});
            store.contexts.push_back(Context{.id = id(),
                                             .name = name(),
                                             .condition = static_cast<ContextCondition>(pick(0, 5)),
                                             .applicationPath = pick(0, 3) ? "gedit" : text()});
        }
        for (int i = 0; i < count; ++i) {
            Shortcut shortcut{.id = id(), .name = name(), .isActive = pick(0, 3) != 0};
            for (int step = pick(0, 3); step > 0; --step) {
                ActionReference reference{.id = id(), .isEnabled = pick(0, 3) != 0};
                if (pick(0, 2) == 0) {
                    // The pause runs from 0.0 to 0.9 in tenths. Most of these have no exact binary
                    // form, so the text has to carry enough digits to give back the same float.
                    reference.repeat = StepRepeat{pick(-1, 4), static_cast<float>(pick(0, 9)) / 10};
                }
                if (pick(0, 3) == 0) {
                    reference.completion =
                        StepCompletion{static_cast<StepPolicy>(pick(0, 7)),
                                       static_cast<StepPolicy>(pick(0, 7)), 0.3f};
                }
                shortcut.actions.push_back(reference);
            }
            shortcut.launchers.push_back({id(), pick(0, 1) == 0});
            shortcut.contexts.push_back({id(), true});
            shortcut.repeatCount = pick(-1, 2);
            shortcut.repeatPause = pick(0, 1) ? 0.25f : 0;
            if (pick(0, 3) == 0) {
                shortcut.creatorNote.author = text();
            }
            if (pick(0, 4) == 0) {
                shortcut.iconData = std::vector<uint8_t>{1, 2, 3};
            }
            store.shortcuts.push_back(shortcut);
            OXMenu menu{.id = id(), .name = name(), .isMainMenu = pick(0, 1) == 0};
            menu.showsName = pick(0, 1) == 0;
            menu.items.push_back(MenuItem{.kind = static_cast<MenuItemKind>(pick(0, 4)),
                                          .isShown = pick(0, 1) == 0,
                                          .targetID = id(),
                                          .separatorLabel = text(),
                                          .params = parameters()});
            store.menus.push_back(menu);
            Palette palette{.id = id(), .name = name(), .itemsInWidth = pick(1, 3)};
            palette.items.push_back(
                PaletteItem{.kind = static_cast<PaletteItemKind>(pick(0, 2)), .targetID = id()});
            store.palettes.push_back(palette);
        }
        store.preferences.values = parameters();
        // Drawn apart from the identifiers above, so the next identifier may be one that an action
        // already has.
        store.nextIDs.actions = pick(1, 9);
        return store;
    }

  private:
    // Both ends are included: pick(0, 3) == 0 holds for one draw in four.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    EntityID id() { return static_cast<EntityID>(pick(1, 5)); }
    std::string name() {
        // \"Mail\" stands twice to make shared names frequent, at two draws in eight. \"Mail #2\"
        // is also what the text writes for the second of two entities named \"Mail\", so the two
        // spellings can meet in one document.
        static const std::vector<std::string> names = {
            "Mail", "Mail", "", "Mail #2", "#1", "Open: the door", "true", "  padded "};
        return names[pick(0, static_cast<int>(names.size()) - 1)];
    }
    std::string text() {
        // Left unquoted, YAML would read several of these as a number, a boolean, null, a comment
        // or a list, and they would come back as something other than the string stored.
        static const std::vector<std::string> texts = {
            "",   "gedit",  "1",   "true",    "null",        "~",        "a: b",
            "#x", "- item", "2.5", "Ünïcode", "line\nbreak", "'quoted'", "[x]"};
        return texts[pick(0, static_cast<int>(texts.size()) - 1)];
    }
    AnyCodable value(int depth) {
        // Arrays and maps are drawn at depths 0 and 1 only, which bounds the recursion: an array
        // at depth 0 may hold a map at depth 1, whose value at depth 2 is then a plain one.
        switch (pick(0, depth > 1 ? 5 : 7)) {
            case 0:
                return nullptr;
            case 1:
                return pick(0, 1) == 0;
            case 2:
                return int64_t{pick(-5, 5)};
            case 3:
                // 1.0 is a whole number held as a double, beside the integers of the case above;
                // 0.1 has no exact binary form.
                return pick(0, 1) ? 1.0 : 0.1;
            case 4:
            case 5:
                return text();
            case 6:
                return AnyCodable::Array{value(depth + 1), value(depth + 1)};
            default:
                return AnyCodable::Map{{text(), value(depth + 1)}};
        }
    }
    Parameters parameters() {
        Parameters params;
        // Three draws may leave fewer than three entries, since a key drawn again replaces the
        // earlier value.
        for (int i = pick(0, 3); i > 0; --i) {
            params[text()] = value(0);
        }
        return params;
    }
    TriggerType trigger() {
        switch (pick(0, 7)) {
            case 0:
            case 1: {
                // The five modifier bits lie from bit 16 up: a draw of 12 gives 12 << 16 = 786432,
                // which is Control and Option together.
                HotkeyTrigger hotkey{.keycode = pick(0, 0x80),
                                     .modifiers = static_cast<uint64_t>(pick(0, 0x1F)) << 16};
                if (pick(0, 5) == 0) {
                    hotkey.modifiers |= 0x800000;  // a device bit the matcher ignores
                }
                if (pick(0, 1) == 0) {
                    hotkey.secondKeycode = pick(0, 0x7E);
                    if (pick(0, 1) == 0) {
                        hotkey.secondModifiers = static_cast<uint64_t>(pick(0, 0x1F)) << 16;
                    }
                }
                // Drawn independently of the second key, so a hotkey may have both, either or
                // neither. Strokes without a second key are the form older files use.
                if (pick(0, 2) == 0) {
                    hotkey.sequenceStrokes.push_back({pick(0, 0x7E), kModifierShift});
                }
                if (pick(0, 2) == 0) {
                    // 1e-7 would become 0 if it were written with a fixed handful of decimals.
                    hotkey.holdDuration = pick(0, 1) ? 1.5f : 1e-7f;
                }
                hotkey.releaseOnly = pick(0, 3) == 0;
                hotkey.repeatEnabled = pick(0, 3) == 0;
                hotkey.sequenceTimeout = pick(0, 1) ? 0.5 : 0.8;
                return hotkey;
            }
            case 2: {
                // \"noon at 12\" contains the very word that parts days from time in \"weekdays at
                // 8:30\", so it cannot simply be set into that phrase.
                const char* times[] = {"8:30", "24:00", "", "noon at 12"};
                DateTrigger date{.kind = static_cast<DateTriggerKind>(pick(0, 3)),
                                 .time = times[pick(0, 3)]};
                // One draw in three leaves the days at their default. Otherwise they are Monday to
                // Friday, which has a word of its own, or a list that has none and ends in a
                // number too large for 32 bits.
                if (pick(0, 2) != 0) {
                    date.days = pick(0, 1) ? std::vector<int64_t>{2, 3, 4, 5, 6}
                                           : std::vector<int64_t>{pick(0, 8), 15, 40000000000};
                }
                date.overduePolicy = static_cast<DateOverduePolicy>(pick(0, 3));
                date.repeatMode = static_cast<DateRepeatMode>(pick(0, 2));
                if (pick(0, 1) == 0) {
                    // \"900\" is a whole 15 minutes in seconds, \"7.5\" a fraction, and \"1 5\" no
                    // number at all; the stored string has to come back exactly in each case.
                    const char* intervals[] = {"900", "7.5", "1 5", ""};
                    date.repeatInterval = intervals[pick(0, 3)];
                }
                if (pick(0, 1) == 0) {
                    date.repeatCount = 4;
                }
                return date;
            }
            case 3:
                return ApplicationTrigger{static_cast<ApplicationEvent>(pick(0, 4)), text()};
            case 4:
                return SystemTrigger{static_cast<SystemEventKind>(pick(0, 5))};
            case 5:
                return NetworkTrigger{static_cast<NetworkEventKind>(pick(0, 2))};
            case 6:
                return UsbTrigger{.event = 1, .vendorID = 42, .productName = text()};
            default:
                return ContextTrigger{static_cast<ContextTriggerKind>(pick(0, 2))};
        }
    }

    std::mt19937 random_;
};

TEST(ReadableDocumentTest, GeneratedDocumentsReadBackFromTheirText) {
    // The seeds are fixed, so each run checks the same 300 documents and a failure is repeatable.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        expectRoundTrip(DocumentGenerator(seed).document(), "seed " + std::to_string(seed));
    }
}

TEST(ReadableDocumentTest, TheExampleReadsInWordsWithoutStoredMembers) {
    const DataStore store = decodeJsonText<DataStore>(
        fileText(std::filesystem::path(ORVEX_SOURCE_DIR) / "docs/example-document.json"));
    const std::string text = readableText(store);
    for (const char* expected :
         {"keys: Ctrl+Alt+G", "when: weekdays at 8:30", "when: /usr/bin/gedit is frontmost",
          "launchers: [Ctrl+Alt+G]", "- Type a greeting", "while: [Text editor in front]",
          "repeat: {times: 2, pause: 1s}", "kind: type text", "kind: engine control"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // The search covers the whole text, so a name or value containing this word in the example
    // document would fail the test too.
    EXPECT_EQ(text.find("stored"), std::string::npos) << text;
}

TEST(ReadableDocumentTest, AShortcutWrittenByHandBecomesEntitiesWithIdentifiers) {
    // The shortcuts name launchers and actions that are defined further down, so names have to be
    // resolved after the whole text is read, not as they are met.
    const DataStore store = readReadableDocument(R"(
shortcuts:
  - name: Greeting
    launchers: [Greet keys]
    steps: [Type hello]
  - name: Editor
    launchers: [Editor keys]
    steps: [Open gedit]
launchers:
  - name: Greet keys
    keys: Ctrl+Alt+G
  - name: Editor keys
    keys: Super+Space then M
  - name: Morning
    when: weekdays at 08:30
    repeat: every 15 minutes
actions:
  - name: Type hello
    kind: KeyboardShortcut
    parameters: {actionType: 1, text: "true", usePaste: true}
  - name: Open gedit
    kind: ApplicationShortcut
    parameters: {action: launch, name: gedit}
)",
                                                 DataStore{});
    ASSERT_EQ(store.shortcuts.size(), 2u);
    // Names in the text have become identifiers: the link is checked by comparing both ends,
    // whatever number was given out.
    EXPECT_EQ(store.shortcuts[1].launchers[0].id, store.launchers[1].id);
    EXPECT_EQ(store.shortcuts[1].actions[0].id, store.actions[1].id);
    const auto& greet = std::get<HotkeyTrigger>(store.launchers[0].trigger);
    EXPECT_EQ(greet.keycode, 5);
    EXPECT_EQ(greet.modifiers, kModifierControl | kModifierOption);
    const auto& editor = std::get<HotkeyTrigger>(store.launchers[1].trigger);
    EXPECT_EQ(editor.modifiers, kModifierCommand);
    EXPECT_EQ(editor.secondKeycode, KeyCodeMap::keyCode("M"));
    const auto& morning = std::get<DateTrigger>(store.launchers[2].trigger);
    // \"weekdays\" is stored as days 2 to 6, and \"every 15 minutes\" as 15 * 60 = 900 seconds,
    // kept as a string.
    EXPECT_EQ(morning.days, (std::vector<int64_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(morning.repeatInterval, "900");
    EXPECT_EQ(morning.repeatMode, DateRepeatMode::continuous);
    // The quotes in the text decide the type: \"true\" stays a string, while the bare 1 becomes a
    // number.
    EXPECT_EQ(store.actions[0].params.at("text"), AnyCodable("true"));
    EXPECT_EQ(store.actions[0].params.at("actionType"), AnyCodable(1));
    // Numbering starts at 1 in an empty store, so three launchers leave 4 as the next identifier.
    EXPECT_EQ(store.nextIDs.launchers, 4u);
}

TEST(ReadableDocumentTest, MistakesAreReportedWhereTheyStand) {
    // Line and column count from 1. In `    steps: [Nothing]` twelve characters precede the name,
    // hence column 13. A bad key name is reported at the start of the whole keys value, column 11,
    // and an unknown member at the member itself, column 5. An unclosed list is reported where the
    // text ends.
    struct Case {
        const char* text;
        int line;
        int column;
        const char* problem;
    };
    const Case cases[] = {
        {"shortcuts:\n  - name: A\n    steps: [Nothing]\n", 3, 13, "no action is called 'Nothing'"},
        {"launchers:\n  - name: K\n    keys: Ctrl+Foo\n", 3, 11, "'Foo' is not a key name"},
        {"launchers:\n  - name: K\n    kees: Ctrl+G\n", 3, 5, "unknown member 'kees'"},
        {"launchers:\n  - name: D\n    when: someday at 8:00\n", 3, 11, "'someday' is not a day"},
        {"actions:\n  - name: A\n  - name: A\n", 3, 11, "two actions are called 'A'"},
        {"shortcuts:\n  - name: A\n    active: maybe\n", 3, 13, "true or false"},
        {"shortcuts: [\n", 2, 1, ""},
        {"contexts:\n  - name: C\n    when: gedit is sleepy\n", 3, 11, "a context reads"},
        {"shotcuts: []\n", 1, 1, "unknown section 'shotcuts'"},
        {"launchers:\n  - name: H\n    keys: hold Ctrl+H\n", 3, 11, "needs its time"},
    };
    for (const Case& c : cases) {
        try {
            readReadableDocument(c.text, DataStore{});
            // Reached only when the text was accepted without an exception.
            ADD_FAILURE() << "no error for:\n" << c.text;
        } catch (const ReadableFormError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text << error.what();
            EXPECT_EQ(error.column(), c.column) << c.text << error.what();
            EXPECT_NE(error.problem().find(c.problem), std::string::npos) << error.what();
        }
    }
}

TEST(ReadableDocumentTest, ApplyingReplacesByNameAddsTheRestAndTwiceChangesNothing) {
    const DataStore store = decodeJsonText<DataStore>(
        fileText(std::filesystem::path(ORVEX_SOURCE_DIR) / "docs/example-document.json"));
    const std::string text = R"(
shortcuts:
  - name: Greeting
    launchers: [Ctrl+Alt+G]
    steps: [Short pause, Type a greeting]
  - name: Launch editor
    launchers: [Editor keys]
    steps: [Type a greeting]
launchers:
  - name: Editor keys
    keys: Super+Space then M
)";
    const DataStore once = applyReadableText(text, store);
    // Greeting is found by name and replaced in place; Launch editor is new and goes to the end.
    // Stopping here on a wrong count also protects the access to index 3 below.
    ASSERT_EQ(once.shortcuts.size(), 4u);
    EXPECT_EQ(once.shortcuts[0].id, 1u);
    EXPECT_EQ(once.shortcuts[0].actions.size(), 2u);
    // The text says nothing of editorRect, so the replaced shortcut must keep the one it had.
    EXPECT_EQ(once.shortcuts[0].editorRect, store.shortcuts[0].editorRect);
    EXPECT_EQ(once.shortcuts[1], store.shortcuts[1]);
    EXPECT_EQ(once.shortcuts[3].name, "Launch editor");
    EXPECT_EQ(once.shortcuts[3].id, 4u);
    EXPECT_EQ(once.launchers[3].id, 4u);
    // The second time both shortcuts and the launcher are found by name, so nothing is added and
    // no new identifier is used up.
    EXPECT_EQ(applyReadableText(text, once), once);
}

TEST(ReadableDocumentTest, ASharedNameIsToldApartBySuffix) {
    DataStore store;
    store.actions = {Action{.id = 1, .name = "Mail"}, Action{.id = 2, .name = "Mail"}};
    store.shortcuts = {Shortcut{.id = 1, .name = "S", .actions = {{.id = 2}}}};
    // The text is limited to shortcut 1 and what it uses. Its only step is action 2, so the other
    // Mail does not appear, yet the suffix is still needed to tell which one is meant.
    const std::string text = readableText(store, {1});
    // The quotes matter: in YAML a # after a space starts a comment, and the name would shrink to
    // Mail.
    EXPECT_NE(text.find("- \"Mail #2\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Mail #1"), std::string::npos) << text;
    // Action 1 is absent from the text and must remain: applying a text does not delete what it
    // leaves out.
    EXPECT_EQ(applyReadableText(text, store), store);
    try {
        // A bare Mail fits both actions, so it is refused with a hint at the spelling to use
        // instead of being settled by a guess.
        applyReadableText("shortcuts:\n  - name: S\n    steps: [Mail]\n", store);
        ADD_FAILURE();
    } catch (const ReadableFormError& error) {
        EXPECT_NE(error.problem().find("write 'Mail #1'"), std::string::npos) << error.what();
    }
}

TEST(ReadableDocumentTest, KeysWrittenAnewLeaveWhatTheOldKeysStoredBehind) {
    DataStore store;
    // A device bit beside Control, and a second stroke kept as a sequence's, as older files have.
    store.launchers = {Launcher{
        .id = 1,
        .name = "Keys",
        .trigger = HotkeyTrigger{
            .keycode = 5, .modifiers = kModifierControl | 0x800000, .sequenceStrokes = {{46, 0}}}}};
    const std::string text = readableText(store);
    EXPECT_EQ(text.find("stored"), std::string::npos) << text;
    EXPECT_NE(text.find("keys: Ctrl+G then M"), std::string::npos) << text;
    std::string changed = text;
    // 13 is the length of \"Ctrl+G then M\", so the old keys are replaced whole, second stroke
    // included.
    changed.replace(changed.find("Ctrl+G then M"), 13, "Ctrl+Alt+J");
    const auto hotkey =
        std::get<HotkeyTrigger>(applyReadableText(changed, store).launchers[0].trigger);
    EXPECT_EQ(hotkey.keycode, KeyCodeMap::keyCode("J"));
    // Exact equality shows that the device bit 0x800000 went with the old keys.
    EXPECT_EQ(hotkey.modifiers, kModifierControl | kModifierOption);
    // A stroke left over from the old keys would turn the new chord into a sequence that still
    // waits for M.
    EXPECT_TRUE(hotkey.sequenceStrokes.empty());
    EXPECT_FALSE(hotkey.secondKeycode);
}

TEST(ReadableDocumentTest, TheDocumentationsExamplesApplyToTheStarterDocument) {
    const std::filesystem::path source = ORVEX_SOURCE_DIR;
    const DataStore starter =
        decodeJsonText<DataStore>(fileText(source / "docs/example-document.json"));
    for (const char* page : {"docs/readable-form.md", "docs/first-shortcut.md"}) {
        const std::string text = fileText(source / page);
        // Only the first yaml block of each page is tried, so an example meant to be checked has
        // to come first.
        const size_t start = text.find("```yaml\n");
        ASSERT_NE(start, std::string::npos) << page;
        // 8 is the length of the opening fence with its line break. Searching from behind it keeps
        // the opening fence from being taken for the closing one: with start 100 and end 300, the
        // example is the 192 characters from 108.
        const size_t end = text.find("```", start + 8);
        try {
            const DataStore applied =
                applyReadableText(text.substr(start + 8, end - start - 8), starter);
            // An example that applies but changes nothing would teach the reader nothing, so it
            // fails as well.
            EXPECT_FALSE(applied == starter) << page;
        } catch (const ReadableFormError& error) {
            ADD_FAILURE() << page << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace orvex
