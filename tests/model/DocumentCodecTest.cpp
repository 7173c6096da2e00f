/*
 * Checks how the model's records become JSON text and come back. One large sample store feeds most
 * of the encoding tests, which compare decoded values, exact text and fingerprints of that text.
 * The decoding tests go the other way, from handwritten JSON to either a record or a
 * DocumentDecodingError whose path and message are compared word for word. Channel, skill and
 * manifest records go through the same two calls, encodeJsonText and decodeJsonText. The final
 * test ties the written bytes to stored fixture files, so a change in formatting shows up there
 * even when the values still survive a round trip.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/DateFormats.h"
#include "model/ChannelMessage.h"
#include "model/ChannelStore.h"
#include "model/DataStore.h"
#include "model/DocumentCodec.h"
#include "model/InstalledSkillRecord.h"
#include "model/Skill.h"
#include "model/SkillManifest.h"

namespace orvex {
namespace {

// One document holding every entity kind, every trigger kind and every parameter case, with
// the optional members both set and unset.
DataStore everyKindDocument() {
    // Tests below index into this store (actions[1], shortcuts[0] and shortcuts[1]) and pin the
    // length and fingerprint of its text, so adding, moving or changing an entry here also means
    // changing them.
    DataStore store;
    // The values are picked for where a codec can slip. 2.0 must come back as a number and not as
    // the integer 2, because AnyCodable equality compares kinds. The "spaced" text holds double
    // spaces, a backslash before a quote and two backslashes near its end, which would trip code
    // that looks for the closing quote or squeezes whitespace without tracking escapes.
    Parameters params = {
        {"null", AnyCodable()},
        {"flag", true},
        {"integer", int64_t{-42}},
        {"whole", 2.0},
        {"number", 0.25},
        {"text", "héllo \"quoted\""},
        {"spaced", "  two  spaces, \\\"  an escaped quote and a backslash\\\\   "},
        {"list", AnyCodable::Array{1, "two", AnyCodable::Map{{"three", 3.5}}}},
        {"map", AnyCodable::Map{{"nested", AnyCodable::Array{}}}},
    };
    store.actions = {
        Action{.id = 1, .name = "Type", .pluginClass = "KeyboardShortcut", .params = params},
        Action{.id = 2, .name = "Wait", .pluginClass = "PauseShortcut", .editorRect = "{{1, 2}}"},
    };
    // The first shortcut sets its optional members and the second leaves them out, so both forms
    // are written. 0.1f and 0.3f have no exact binary value and show whether a float returns to
    // the same bits, while 1.5f is exact. A repeatCount of 0 and a step count of -1 must be kept
    // as given.
    store.shortcuts = {
        Shortcut{.id = 1,
                 .name = "Everything",
                 .isActive = false,
                 .iconData = std::vector<uint8_t>{0, 1, 2, 253, 254, 255, 7},
                 .actions = {ActionReference{
                                 .id = 1,
                                 .isEnabled = false,
                                 .repeat = StepRepeat{.count = -1, .delay = 0.1f},
                                 .completion = StepCompletion{.onSuccess = StepPolicy::ask,
                                                              .onFailure = StepPolicy::continueRun,
                                                              .delay = 1.5f}},
                             ActionReference{.id = 2}},
                 .launchers = {LauncherReference{.id = 1},
                               LauncherReference{.id = 2, .isEnabled = false}},
                 .contexts = {ContextReference{.id = 1, .isEnabled = false}},
                 .editorRect = "{{0, 0}, {10, 10}}",
                 .repeatCount = 0,
                 .repeatPause = 0.3f,
                 .creatorNote = {.text = "Why", .author = "Ada", .source = "skill"}},
        Shortcut{.id = 2, .name = "Plain"},
    };
    // The first hotkey sets secondKeycode to 0, which must stay different from the second
    // launcher's unset one. The other launchers take the remaining trigger types in turn, since
    // the JSON form depends on the type.
    store.launchers = {
        Launcher{.id = 1,
                 .name = "Sequence",
                 .trigger = HotkeyTrigger{.keycode = 0x28,
                                          .modifiers = 0x40000,
                                          .secondKeycode = 0,
                                          .secondModifiers = 0x20000,
                                          .sequenceStrokes = {{0x0B, 0x100}},
                                          .sequenceTimeout = 0.75,
                                          .holdDuration = 1.25f,
                                          .releaseOnly = true,
                                          .repeatEnabled = true,
                                          .repeatDelay = 0.2f}},
        Launcher{.id = 2, .trigger = HotkeyTrigger{.keycode = 96}},
        Launcher{.id = 3,
                 .trigger = DateTrigger{.kind = DateTriggerKind::weekly,
                                        .time = "7:30",
                                        .days = std::vector<int64_t>{1, 7},
                                        .overduePolicy = DateOverduePolicy::ask,
                                        .repeatMode = DateRepeatMode::count,
                                        .repeatCount = 3,
                                        .repeatInterval = "10"}},
        // An unknown raw kind survives the round trip.
        Launcher{.id = 4, .trigger = DateTrigger{.kind = static_cast<DateTriggerKind>(9)}},
        Launcher{.id = 5,
                 .trigger = ApplicationTrigger{.event = ApplicationEvent::stoppedBeingFrontmost,
                                               .applicationPath = "/usr/bin/app"}},
        Launcher{.id = 6, .trigger = SystemTrigger{.event = SystemEventKind::willShutdown}},
        Launcher{.id = 7, .trigger = ContextTrigger{.kind = ContextTriggerKind::ownContext}},
        Launcher{.id = 8,
                 .trigger = UsbTrigger{.event = 1,
                                       .vendorID = 0x05AC,
                                       .productID = 0x12,
                                       .productName = "Pad",
                                       .cookie = 9,
                                       .modifiers = 0x80000,
                                       .params = {{"x", 1}}}},
        Launcher{.id = 9, .trigger = CalendarTrigger{.kind = 2}},
        Launcher{.id = 10, .trigger = NetworkTrigger{.event = NetworkEventKind::disconnected}},
    };
    // The empty ContextRule and the context with only an id check that default members survive
    // next to filled ones.
    store.contexts = {
        Context{.id = 1,
                .name = "Game",
                .condition = ContextCondition::applicationFrontmost,
                .applicationPath = "/opt/game",
                .rules = {ContextRule{.kind = ContextRuleKind::hotkeyExclusion,
                                      .isEnabled = false,
                                      .keySpecific = true,
                                      .params = Parameters{{"RuleExcludeKeycode", 96}}},
                          ContextRule{}}},
        Context{.id = 2},
    };
    // The separator has a label and parameters but no target, whereas the other items point to a
    // target by id. The second menu consists of defaults only.
    store.menus = {
        OXMenu{.id = 1,
               .name = "Main",
               .showsName = true,
               .imageIsTemplate = false,
               .iconData = std::vector<uint8_t>{9},
               .items = {MenuItem{.kind = MenuItemKind::action, .targetID = 1},
                         MenuItem{.kind = MenuItemKind::shortcut, .isShown = false, .targetID = 2},
                         MenuItem{.kind = MenuItemKind::submenu, .targetID = 2},
                         MenuItem{.kind = MenuItemKind::separator,
                                  .separatorLabel = "Tools",
                                  .params = {{"k", "v"}}}},
               .contexts = {ContextReference{.id = 2}},
               .launchers = {LauncherReference{.id = 2}},
               .isMainMenu = true},
        OXMenu{.id = 2},
    };
    // The second item names no kind, so the default kind has to come back too.
    store.palettes = {
        Palette{.id = 1,
                .name = "Tools",
                .showOnActivate = true,
                .locationOrigin = PaletteOrigin::bottomRight,
                .location = "100, 50",
                .itemsInWidth = 2,
                .itemsImageSize = 40,
                .itemsFontSize = 14,
                .items = {PaletteItem{.kind = PaletteItemKind::action, .targetID = 1},
                          PaletteItem{.isShown = false, .targetID = 2}},
                .contexts = {ContextReference{.id = 1}},
                .launchers = {LauncherReference{.id = 3, .isEnabled = false}},
                .titleOutside = true,
                .outsideTransparency = 0.5},
    };
    // 4294967295 is the largest value an unsigned 32-bit counter can hold. It must load, while
    // 4294967296 is refused in the malformed input test.
    store.nextIDs = {.actions = 3,
                     .shortcuts = 3,
                     .launchers = 11,
                     .contexts = 3,
                     .menus = 3,
                     .palettes = 4294967295u};
    store.preferences.values = {{"showInDock", false}};
    return store;
}

TEST(DocumentCodecTest, DocumentWithEveryKindRoundTripsToAnEqualValue) {
    DataStore original = everyKindDocument();
    std::string text = encodeJsonText(original);
    DataStore decoded = decodeJsonText<DataStore>(text);
    // Equality shows that no value was lost. The text comparison after it also catches a
    // difference in the written form that equal values would hide.
    EXPECT_EQ(decoded, original);
    // The text is stable: encoding the decoded value gives the same bytes.
    EXPECT_EQ(encodeJsonText(decoded), text);
}

TEST(DocumentCodecTest, TextIsPrettyPrintedWithSortedKeysAndShortFloats) {
    std::string text = encodeJsonText(everyKindDocument());
    // Nested lines are indented by two spaces.
    EXPECT_NE(text.find("\n  \"actions\": ["), std::string::npos);
    EXPECT_LT(text.find("\"actions\""), text.find("\"contexts\""));
    // Widened to double, 0.3f would print as 0.30000001192092896. The newline right after 0.3
    // rules out further digits, and also a comma: with sorted keys repeatPause is the last member
    // of its shortcut.
    EXPECT_NE(text.find("\"repeatPause\": 0.3\n"), std::string::npos);
    EXPECT_NE(text.find("\"type\": \"network\""), std::string::npos);
    // The seven icon bytes split into groups of three: 0, 1, 2 give AAEC, then 253, 254, 255 give
    // /f7/, and the lone 7 gives Bw with two padding signs. The sample thus covers both the slash
    // of the alphabet and the padding.
    EXPECT_NE(text.find("\"iconData\": \"AAEC/f7/Bw==\""), std::string::npos);
}

TEST(DocumentCodecTest, TextIsByteForByteTheTreesPrettyDump) {
    DataStore store = everyKindDocument();
    // Every escape, text beyond ASCII and doubles in each of their printed forms.
    std::string controls;
    // Appending one character at a time keeps the zero byte, which would end a C string literal
    // early.
    for (char c = 0; c < 0x20; ++c) {
        controls += c;
    }
    store.actions[1].name = controls + "\"\\/\x7F";
    // JSON has no notation for infinity, so this store is not expected to come back equal. The
    // test only compares two texts made from the same value. The doubles range from the smallest
    // positive one, 5e-324, up to 1e300, and include negative zero, whose sign has to be printed.
    store.actions[1].params = {
        {"\x01key\"", 1e300},
        {"big", 1e21},
        {"small", 1.5e-7},
        {"tiny", 5e-324},
        {"negativeZero", -0.0},
        {"pi", 3.141592653589793},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"lowest", std::numeric_limits<int64_t>::min()},
        {"text", "é€😀"},
    };
    // A float this small needs an exponent, so the float path is tested in that form as well as
    // the double path.
    store.shortcuts[1].repeatPause = 1e-7f;
    store.shortcuts[1].creatorNote.text = "ünïcode";
    // The reference is nlohmann's own dump with an indent of 2. Any change to how encodeJsonText
    // escapes, orders or spaces its output must still agree with it exactly.
    EXPECT_EQ(encodeJsonText(store), toJson(store).dump(2));

    Skill skill{
        .id = "x", .authorURL = "u", .actions = store.actions, .launchers = store.launchers};
    EXPECT_EQ(encodeJsonText(skill), toJson(skill).dump(2));
    ChannelStore channels;
    channels.webhookAuthToken = "__ORVEX_KEYCHAIN__";
    EXPECT_EQ(encodeJsonText(channels), toJson(channels).dump(2));

    // Text that is not UTF-8 is refused rather than written into the file.
    EXPECT_THROW(encodeJsonText(Action{.id = 1, .name = "\xFF"}), nlohmann::json::type_error);
}

TEST(DocumentCodecTest, TheLargestFloatsSaveIntoADocumentThatLoads) {
    DataStore store = everyKindDocument();
    // The shortest text for the largest float is 3.4028235e+38. Read as a double, that lies
    // slightly above the float maximum, so a plain comparison with the maximum would refuse a
    // document the program had just saved. It has to be rounded to float first. The next step up,
    // 3.4028236e+38, rounds past the maximum and is refused in the malformed input test.
    store.shortcuts[0].repeatPause = std::numeric_limits<float>::max();
    store.shortcuts[1].repeatPause = -std::numeric_limits<float>::max();
    std::string text = encodeJsonText(store);
    EXPECT_EQ(decodeJsonText<DataStore>(text), store);
}

TEST(DocumentCodecTest, UnknownKeysAndMissingOptionalMembersStillLoad) {
    // Unknown keys appear at three depths: in the document, in a shortcut and in a trigger. A null
    // for params is treated like an absent member and yields the default.
    DataStore store = decodeJsonText<DataStore>(R"({
        "future": {"anything": [1, 2]},
        "shortcuts": [{"id": 3, "colour": "red"}],
        "launchers": [{"id": 1, "trigger": {"type": "hotkey", "keycode": 96, "extra": 1}}],
        "actions": [{"id": 4, "params": null}]
    })");
    ASSERT_EQ(store.shortcuts.size(), 1u);
    EXPECT_EQ(store.shortcuts[0], Shortcut{.id = 3});
    EXPECT_EQ(store.launchers[0].trigger, TriggerType{HotkeyTrigger{.keycode = 96}});
    EXPECT_EQ(store.actions[0], Action{.id = 4});
    // The counters are not worked out from the entities just read. They stay at their defaults
    // although ids 1, 3 and 4 are in use, and takeNextID skips taken ids later.
    EXPECT_EQ(store.nextIDs, NextIdentifiers{});
    EXPECT_EQ(decodeJsonText<DataStore>("{}"), DataStore{});
}

TEST(DocumentCodecTest, MalformedInputNamesThePathAndTheProblem) {
    // The path joins members with dots and counts array elements from zero. The message is the
    // path, a colon and the problem; when the path is empty, as for syntax errors and a wrong root
    // type, only the problem remains.
    struct Case {
        const char* json;
        const char* path;
        const char* message;
    };
    // Positions count lines and columns from 1. In the line with {"id": 1,,} four spaces put the
    // brace in column 5, the 1 in column 12 and the second comma, the first character that cannot
    // follow, in column 14. Text that just stops is reported one past its end: 22 characters give
    // column 23. Integer limits are tested one step outside, with 65536 for a key code and
    // 4294967296 for an identifier counter.
    const Case cases[] = {
        {R"({"shortcuts": [{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4, "actions": [{"id": "7"}]}]})",
         "shortcuts[3].actions[0].id",
         "shortcuts[3].actions[0].id: expected an unsigned 32-bit integer, found a string"},
        {R"({"actions": [{"name": "no id"}]})", "actions[0].id",
         "actions[0].id: required member is missing"},
        {R"({"actions": [{"id": -1}]})", "actions[0].id",
         "actions[0].id: expected an unsigned 32-bit integer, found an integer out of range"},
        {R"({"nextIDs": {"menus": 4294967296}})", "nextIDs.menus",
         "nextIDs.menus: expected an unsigned 32-bit integer, found an integer out of range"},
        {R"({"launchers": [{"id": 1, "trigger": {"type": "teleport"}}]})",
         "launchers[0].trigger.type", "launchers[0].trigger.type: unknown trigger type"},
        {R"({"launchers": [{"id": 1}]})", "launchers[0].trigger",
         "launchers[0].trigger: required member is missing"},
        {R"({"launchers": [{"id": 1, "trigger": {"type": "date", "days": [1, 2.5]}}]})",
         "launchers[0].trigger.days[1]",
         "launchers[0].trigger.days[1]: expected an integer, found a number with a fraction"},
        {R"({"shortcuts": [{"id": 1, "isActive": "yes"}]})", "shortcuts[0].isActive",
         "shortcuts[0].isActive: expected a boolean, found a string"},
        {R"({"shortcuts": [{"id": 1, "iconData": "@@@@"}]})", "shortcuts[0].iconData",
         "shortcuts[0].iconData: expected base64 text, found a character outside its alphabet"},
        {R"({"contexts": [{"id": 1, "rules": [{"kind": 300}]}]})", "contexts[0].rules[0].kind",
         "contexts[0].rules[0].kind: expected an integer of the enumeration's range, found an "
         "integer out of range"},
        {R"({"launchers": [{"id": 1, "trigger": {"type": "hotkey", "keycode": 65536}}]})",
         "launchers[0].trigger.keycode",
         "launchers[0].trigger.keycode: expected a key code from 0 to 65535, found an integer out "
         "of range"},
        {R"({"launchers": [{"id": 1, "trigger": {"type": "hotkey", "keycode": 1,)"
         R"( "sequenceStrokes": [{"keycode": -3}]}}]})",
         "launchers[0].trigger.sequenceStrokes[0].keycode",
         "launchers[0].trigger.sequenceStrokes[0].keycode: expected a key code from 0 to 65535, "
         "found an integer out of range"},
        {R"({"actions": {}})", "actions", "actions: expected an array, found an object"},
        {R"({"shortcuts": [{"id": 1, "repeatPause": 3.4028236e+38}]})", "shortcuts[0].repeatPause",
         "shortcuts[0].repeatPause: expected a number, found one out of range"},
        {R"([])", "", "expected an object, found an array"},
        {"{\n  \"actions\": [\n    {\"id\": 1,,}\n  ]\n}", "",
         "not valid JSON at line 3, column 14"},
        {R"({"actions": [{"id": 1})", "", "not valid JSON at line 1, column 23"},
        // Text that is not JSON is reported before a bad element that comes earlier.
        {R"({"actions": [{"id": "x"}], "menus": [1 2]})", "",
         "not valid JSON at line 1, column 40"},
        // Runs of whitespace count in full in the position.
        {"{\n  \"actions\":    [\n\n    {\"id\":    1,   ,}]}", "",
         "not valid JSON at line 4, column 20"},
    };
    for (const auto& c : cases) {
        try {
            decodeJsonText<DataStore>(c.json);
            // Without this line an input that decodes without complaint would pass the test
            // unnoticed.
            ADD_FAILURE() << "decoded: " << c.json;
        } catch (const DocumentDecodingError& error) {
            EXPECT_EQ(error.path(), c.path);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(DocumentCodecTest, DeepNestingIsRefusedInParametersAndSkippedElsewhere) {
    // A decoder that calls itself once per bracket could exhaust the stack at this depth, so the
    // test also shows that the process survives.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    try {
        decodeJsonText<DataStore>(R"({"actions": [{"id": 1, "params": {"x": )" + deep + "}}]}");
        ADD_FAILURE();
    } catch (const DocumentDecodingError& error) {
        // rfind with position 0 matches only at the start, which makes it a prefix test. The full
        // path is much longer, as it gains one [0] for each level entered before the limit.
        EXPECT_EQ(error.path().rfind("actions[0].params.x[0][0]", 0), 0u);
        EXPECT_EQ(error.problem(), "expected at most 256 levels of nesting, found more");
    }
    // The same brackets under an unknown key are skipped without a nesting limit, and the actions
    // after them must still be read.
    DataStore store =
        decodeJsonText<DataStore>(R"({"future": )" + deep + R"(, "actions": [{"id": 3}]})");
    EXPECT_EQ(store.actions, std::vector<Action>{Action{.id = 3}});
    // Brackets that never close must also end in the codec's own exception.
    EXPECT_THROW(decodeJsonText<DataStore>(std::string(100000, '[')), DocumentDecodingError);
}

TEST(DocumentCodecTest, ParameterValuesKeepTheirCase) {
    // 1 and 1.0 are told apart by how they are written. 18446744073709551615 is a valid JSON
    // integer but exceeds int64_t, so it is kept as a floating-point number instead of wrapping or
    // failing.
    auto params = decodeJsonText<Parameters>(
        R"({"i": 1, "d": 1.0, "b": true, "big": 18446744073709551615, "n": null})");
    EXPECT_EQ(params["i"].kind(), AnyCodable::Kind::integer);
    EXPECT_EQ(params["d"].kind(), AnyCodable::Kind::number);
    EXPECT_EQ(params["b"].kind(), AnyCodable::Kind::boolean);
    EXPECT_EQ(params["big"].kind(), AnyCodable::Kind::number);
    EXPECT_TRUE(params["n"].isNull());
    // This holds only if whole doubles are written so that they read back as numbers, for example
    // 1.0 and not 1.
    EXPECT_EQ(decodeJsonText<Parameters>(encodeJsonText(params)), params);
}

TEST(DocumentCodecTest, EntitiesDecodeInsideLargerFilesWithTheirPath) {
    // nlohmann turns a braced list of pairs that begin with a string into an object, so {{"id",
    // "x"}} becomes an object. The list around it starts with an object instead and therefore
    // stays an array of two elements.
    nlohmann::json bundle = {{"actions", {toJson(Action{.id = 5, .name = "A"}), {{"id", "x"}}}}};
    EXPECT_EQ(fromJson<Action>(bundle["actions"][0], "actions[0]"), (Action{.id = 5, .name = "A"}));
    try {
        // The caller passes the place of the element in its own file, and the decoder appends to
        // it, so the error names actions[1].id and not just id.
        fromJson<Action>(bundle["actions"][1], "actions[1]");
        ADD_FAILURE();
    } catch (const DocumentDecodingError& error) {
        EXPECT_EQ(error.path(), "actions[1].id");
    }
}

TEST(DocumentCodecTest, ChannelRecordsRoundTripAndDefaultWhenAbsent) {
    ChannelStore defaults = decodeJsonText<ChannelStore>("{}");
    EXPECT_EQ(defaults, ChannelStore{});
    // An absent channel list gives the seven default entries, not an empty list.
    EXPECT_EQ(defaults.channels.size(), 7u);
    EXPECT_EQ(defaults.webhookPort, 9823);
    EXPECT_TRUE(defaults.webhookLoopbackOnly);
    EXPECT_FALSE(defaults.isGloballyEnabled);

    ChannelStore store;
    store.channels[2] = ChannelConfig{.type = ChannelType::telegram,
                                      .isEnabled = true,
                                      .allowedSenders = {"12345", "ada"},
                                      .commandPrefix = "go ",
                                      .outgoingWebhookURL = "https://hooks.example/x",
                                      .apiToken = "__ORVEX_KEYCHAIN__"};
    // Port 0 differs from the default 9823. If the encoder dropped it as unset, decoding would
    // bring the default back and the comparison below would fail.
    store.webhookPort = 0;
    store.webhookAuthToken = "__ORVEX_KEYCHAIN__";
    store.isGloballyEnabled = true;
    std::string text = encodeJsonText(store);
    EXPECT_NE(text.find("\"type\": \"telegram\""), std::string::npos);
    EXPECT_EQ(decodeJsonText<ChannelStore>(text), store);

    // An unknown channel type is an error, unlike an unknown skill category, which becomes
    // "other". 70000 is above 65535, the largest port number.
    EXPECT_THROW(decodeJsonText<ChannelStore>(R"({"channels": [{"type": "fax"}]})"),
                 DocumentDecodingError);
    EXPECT_THROW(decodeJsonText<ChannelStore>(R"({"webhookPort": 70000})"), DocumentDecodingError);

    ChannelMessage message{.channelType = ChannelType::slack,
                           .sender = "U1",
                           .senderDisplayName = "Ada",
                           .text = "run Mail",
                           .receivedAt = fromReferenceSeconds(800000000),
                           .isWebhook = true};
    EXPECT_EQ(decodeJsonText<ChannelMessage>(encodeJsonText(message)), message);
    // A date the wall clock cannot hold is refused rather than wrapped around.
    for (const char* seconds : {"1e300", "-9e9"}) {
        std::string json =
            std::string(R"({"channelType": "slack", "receivedAt": )") + seconds + "}";
        EXPECT_THROW(decodeJsonText<ChannelMessage>(json), DocumentDecodingError) << seconds;
    }
}

TEST(DocumentCodecTest, WebhookTokensAreLongRandomHex) {
    std::string first = ChannelStore::generateWebhookAuthToken();
    // 64 hexadecimal digits stand for 32 bytes. The next check accepts lower case only.
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, ChannelStore::generateWebhookAuthToken());
}

TEST(DocumentCodecTest, SkillRecordsRoundTripWithIsoDates) {
    DataStore content = everyKindDocument();
    // The install date is a whole number of seconds, the precision of the text form shown below,
    // so the decoded skill can equal the original.
    Skill skill{.id = "com.orvex.safari-tools",
                .name = "Safari Power Tools",
                .description = "Tabs",
                .version = "1.2.0",
                .author = "Orvex Team",
                .authorURL = "https://example.org",
                .category = SkillCategory::windowManagement,
                .tags = {"tabs"},
                .iconName = "safari",
                .shortcuts = content.shortcuts,
                .actions = content.actions,
                .launchers = content.launchers,
                .contexts = content.contexts,
                .installDate = *parseISO8601("2026-03-04T05:06:07Z"),
                .readme = "# Read me"};
    std::string text = encodeJsonText(skill);
    EXPECT_NE(text.find("\"installDate\": \"2026-03-04T05:06:07Z\""), std::string::npos);
    EXPECT_NE(text.find("\"category\": \"windowManagement\""), std::string::npos);
    EXPECT_EQ(decodeJsonText<Skill>(text), skill);
    // A category this build does not know falls back to "other", so the skill still loads.
    EXPECT_EQ(decodeJsonText<Skill>(R"({"id": "x", "category": "astrology"})").category,
              SkillCategory::other);

    SkillManifest manifest{.id = "com.orvex.ai-toolkit",
                           .category = SkillCategory::ai,
                           .downloadURL = "https://skills.example/x.oxskill",
                           .stars = 72,
                           .downloads = 890};
    // While no checksum is set, the key is left out altogether instead of being written as null or
    // empty text.
    EXPECT_EQ(encodeJsonText(manifest).find("sha256"), std::string::npos);
    manifest.sha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    EXPECT_EQ(decodeJsonText<SkillManifest>(encodeJsonText(manifest)), manifest);

    // Shortcut 10 and action 10 are separate entities, as ids are counted per kind. The empty
    // launcher list must come back empty.
    InstalledSkillRecord record{.skillID = "x",
                                .shortcutIDs = {10},
                                .actionIDs = {10, 11},
                                .launcherIDs = {},
                                .contextIDs = {4}};
    EXPECT_EQ(decodeJsonText<InstalledSkillRecord>(encodeJsonText(record)), record);
}

// FNV-1a: a fingerprint of a text that is the same on every machine.
uint64_t fingerprint(std::string_view text) {
    // The hash of empty text is this starting value.
    uint64_t hash = 14695981039346656037ull;
    for (const char byte : text) {
        // The order matters: FNV-1a applies the XOR before the multiplication. The cast keeps
        // bytes above 127 from being sign-extended where char is signed, which would make the
        // result depend on the platform. The product wraps at 64 bits, which is well defined for
        // unsigned types.
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    }
    return hash;
}

std::string readSourceFile(const std::string& relative) {
    // ORVEX_SOURCE_DIR has to be a string supplied by the build. Binary mode keeps line endings
    // untouched. A file that cannot be opened yields empty text, which the caller checks for.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every stored document of the repository, read and written again, comes out as the codec has
// always written it (or fails with the same message); so does the document of every kind.
TEST(DocumentCodecTest, EveryFixtureSavesAgainByteForByteAsBefore) {
    struct Case {
        std::string file;
        std::string expected;  // "<length> <fingerprint>" of the text written, or the error
    };
    // Editing a fixture or changing the written format alters these values. The three corpus files
    // expect the same results as the scenarios of the same names, so such pairs change together.
    const std::vector<Case> cases = {
        {"docs/example-document.json", "4392 5838404928325475770"},
        {"tests/simulate/scenarios/accessibility-granted-later/DataStore.json",
         "1228 13904919143799625087"},
        {"tests/simulate/scenarios/app-switch-order/DataStore.json", "3842 17333245177267705335"},
        {"tests/simulate/scenarios/application-names/DataStore.json", "1486 14388995866108401433"},
        {"tests/simulate/scenarios/context-blocks-hotkey/DataStore.json",
         "1531 7237661770091307099"},
        {"tests/simulate/scenarios/daily-launcher/DataStore.json", "1173 18110298058601471312"},
        {"tests/simulate/scenarios/desktop-actions/DataStore.json", "2350 8161084639126861738"},
        {"tests/simulate/scenarios/failing-step-coach-prompt/DataStore.json",
         "1767 12527720420756780353"},
        {"tests/simulate/scenarios/key-sequence/DataStore.json", "1292 13119768667344231076"},
        {"tests/simulate/scenarios/link-confirmation/DataStore.json", "861 8056543928937110600"},
        {"tests/simulate/scenarios/outside-actions/DataStore.json", "3223 9260828482560138062"},
        {"tests/simulate/scenarios/palette-click/DataStore.json", "1829 16763616549876529418"},
        {"tests/simulate/scenarios/power-and-network/DataStore.json", "2927 13716900064651621185"},
        {"tests/simulate/scenarios/sleep-and-travel/DataStore.json", "1888 571715040844692089"},
        {"tests/simulate/scenarios/system-actions/DataStore.json", "2282 242410814927855841"},
        {"tests/fuzz/corpus/document/daily-launcher.json", "1173 18110298058601471312"},
        {"tests/fuzz/corpus/document/key-sequence.json", "1292 13119768667344231076"},
        {"tests/fuzz/corpus/document/link-confirmation.json", "861 8056543928937110600"},
    };
    for (const auto& [file, expected] : cases) {
        const std::string text = readSourceFile(file);
        // The assertion ends the whole test, so files listed after a missing one are not checked
        // in that run.
        ASSERT_FALSE(text.empty()) << file;
        std::string outcome;
        try {
            const std::string saved = encodeJsonText(decodeJsonText<DataStore>(text));
            // Saving once may reorder or reformat a handwritten file, but saving the result again
            // must change nothing.
            EXPECT_EQ(encodeJsonText(decodeJsonText<DataStore>(saved)), saved) << file;
            outcome = std::to_string(saved.size()) + " " + std::to_string(fingerprint(saved));
        } catch (const DocumentDecodingError& error) {
            // A file that fails to decode is compared by its message, so a fixture meant to be
            // refused could be listed with that message as its expected text.
            outcome = error.what();
        }
        EXPECT_EQ(outcome, expected) << file;
    }
    const std::string everyKind = encodeJsonText(everyKindDocument());
    EXPECT_EQ(std::to_string(everyKind.size()) + " " + std::to_string(fingerprint(everyKind)),
              "7269 13430975736391909864");
}

}  // namespace
}  // namespace orvex
