#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "base/DateFormats.h"
#include "model/DocumentCodec.h"
#include "persistence/ImportExport.h"
#include "persistence/LegacyEntityReaders.h"
#include "persistence/LegacyExportFile.h"
#include "persistence/PropertyList.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;

// An XML property list around `body`, the plist's top-level value.
std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

PlistValue plistOf(const std::string& body) {
    auto value = parsePropertyList(xmlPlist(body));
    EXPECT_TRUE(value.has_value()) << body;
    return value.value_or(PlistValue());
}

// A launcher dictionary of `type` with `params` (the inside of its "launcherparams" dict).
PlistValue launcherEntry(int type, const std::string& params) {
    return plistOf(
        "<dict><key>launcherID</key><integer>4</integer>"
        "<key>launchername</key><string>Go</string>"
        "<key>launchertype</key><integer>" +
        std::to_string(type) + "</integer><key>launcherparams</key><dict>" + params +
        "</dict></dict>");
}

TEST(LegacyEntityReadersTest, HotkeyStrokeIsUnpackedFromOneInteger) {
    LegacyMigrationCollector collector;
    for (const char* second : {"", "<key>launcherkeysecondcode</key><integer>0</integer>"}) {
        const auto launcher = LegacyEntityReaders::launcher(
            launcherEntry(
                0, std::string("<key>launcherkeycode</key><integer>1048625</integer>") + second),
            collector);
        ASSERT_TRUE(launcher.has_value());
        const auto& hotkey = std::get<HotkeyTrigger>(launcher->trigger);
        EXPECT_EQ(hotkey.keycode, 0x31);
        EXPECT_EQ(hotkey.modifiers, 0x00100000u);
        EXPECT_FALSE(hotkey.secondKeycode.has_value());
        EXPECT_EQ(hotkey.sequenceTimeout, 0.5);
        EXPECT_FALSE(hotkey.holdDuration.has_value());
        EXPECT_FALSE(hotkey.repeatDelay.has_value());
    }
    const auto two = LegacyEntityReaders::launcher(
        launcherEntry(0,
                      "<key>launcherkeycode</key><integer>655409</integer>"  // 0x000A0031
                      "<key>launcherkeysecondcode</key><integer>131090</integer>"
                      "<key>launcherkeyrelease</key><true/>"
                      "<key>launcherkeyrepeatdelay</key><real>0.25</real>"),
        collector);
    ASSERT_TRUE(two.has_value());
    const auto& hotkey = std::get<HotkeyTrigger>(two->trigger);
    EXPECT_EQ(hotkey.modifiers, 0x000A0000u);
    EXPECT_EQ(hotkey.secondKeycode, 0x12);
    EXPECT_EQ(hotkey.secondModifiers, 0x00020000u);
    EXPECT_TRUE(hotkey.releaseOnly);
    EXPECT_EQ(hotkey.repeatDelay, 0.25f);
    EXPECT_TRUE(collector.skipped.empty());
}

TEST(LegacyEntityReadersTest, UnconvertibleLaunchersAreSkippedWithTheirReason) {
    const std::string invalid = "Unsupported or invalid launcher trigger";
    struct Case {
        int type;
        const char* params;
        std::string reason;
    };
    const Case cases[] = {
        {8, "", invalid},
        {-1, "", invalid},
        {1, "<key>launcherdatewarnover</key><integer>3</integer>", invalid},
        {1, "<key>launcherdatetype</key><integer>3</integer>", invalid},
        {2, "<key>launcherapplicationtype</key><integer>4</integer>", invalid},
        {2, "<key>launcherapplicationfsref</key><data>AAEC</data>",
         "Could not resolve AppFSRef to application path"},
        {3, "<key>launchersystemtype</key><integer>4</integer>", invalid},
        {4, "<key>launchercontexttype</key><integer>2</integer>", invalid},
        {5, "<key>launcherusbtype</key><integer>2</integer>", invalid},
        {6, "<key>launchercalendartype</key><integer>3</integer>", invalid},
        {7, "<key>launchernetworktype</key><integer>2</integer>", invalid},
        {0, "<key>launcherkeycode</key><integer>-5</integer>", invalid},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::to_string(one.type) + " " + one.params);
        LegacyMigrationCollector collector;
        EXPECT_FALSE(LegacyEntityReaders::launcher(launcherEntry(one.type, one.params), collector)
                         .has_value());
        EXPECT_THAT(collector.skipped,
                    ElementsAre(LegacySkippedItem{"launcher", "Go", one.reason, 4u}));
    }
}

TEST(LegacyEntityReadersTest, TriggersTakeTheirSettings) {
    LegacyMigrationCollector collector;
    const auto date = LegacyEntityReaders::launcher(
        launcherEntry(1,
                      "<key>launcherdatetype</key><integer>1</integer>"
                      "<key>launcherdatedays</key><array><integer>2</integer>"
                      "<string>x</string><integer>6</integer></array>"),
        collector);
    ASSERT_TRUE(date.has_value());
    const auto& trigger = std::get<DateTrigger>(date->trigger);
    EXPECT_EQ(trigger.time, "00:00");
    EXPECT_EQ(trigger.kind, DateTriggerKind::weekly);
    EXPECT_EQ(trigger.days, (std::vector<int64_t>{2, 6}));
    EXPECT_EQ(trigger.repeatMode, DateRepeatMode::none);

    const auto app = LegacyEntityReaders::launcher(
        launcherEntry(2,
                      "<key>launcherapplicationtype</key><integer>2</integer>"
                      "<key>launcherapplicationapp</key><string>/usr/bin/xterm</string>"),
        collector);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(std::get<ApplicationTrigger>(app->trigger),
              (ApplicationTrigger{ApplicationEvent::becameFrontmost, "/usr/bin/xterm"}));
    const auto network = LegacyEntityReaders::launcher(launcherEntry(7, ""), collector);
    ASSERT_TRUE(network.has_value());
    EXPECT_EQ(std::get<NetworkTrigger>(network->trigger).event, NetworkEventKind::connected);
    EXPECT_TRUE(collector.skipped.empty());
}

TEST(LegacyEntityReadersTest, ShortcutStepsTakeTheirRunAndResultSettings) {
    const PlistValue entry = plistOf(
        "<dict><key>cutID</key><integer>12</integer><key>cutname</key><string>Mail</string>"
        "<key>cutactions</key><array>"
        "<dict><key>cutactionID</key><integer>1</integer>"
        "<key>cutactionresultparams</key><dict><key>resultsuccess</key><integer>6</integer>"
        "<key>resultfailing</key><integer>9</integer></dict></dict>"
        "<dict><key>cutactionID</key><integer>2</integer><key>cutactionactive</key><false/>"
        "<key>cutactionrunparams</key><dict><key>runrepeatnum</key><integer>3</integer>"
        "<key>runrepeatpause</key><real>1.5</real></dict>"
        "<key>cutactionresultparams</key><dict><key>resultsuccess</key><integer>2</integer>"
        "<key>resultfailing</key><integer>-1</integer></dict></dict>"
        "<dict><key>cutactionactive</key><true/></dict>"
        "<dict><key>cutactionID</key><integer>3</integer>"
        "<key>cutactionresultparams</key><dict/></dict>"
        "</array>"
        "<key>cutlaunchers</key><array><dict><key>cutlauncherID</key><integer>4</integer>"
        "</dict></array>"
        "<key>cutrunparams</key><dict><key>runrepeatnum</key><integer>2</integer></dict>"
        "</dict>");
    LegacyMigrationCollector collector;
    const auto shortcut = LegacyEntityReaders::shortcut(entry, collector);
    ASSERT_TRUE(shortcut.has_value());
    EXPECT_EQ(shortcut->name, "Mail");
    // The entry without an action is dropped.
    ASSERT_EQ(shortcut->actions.size(), 3u);
    const ActionReference& first = shortcut->actions[0];
    EXPECT_TRUE(first.isEnabled);
    EXPECT_FALSE(first.repeat.has_value());
    EXPECT_EQ(first.completion, (StepCompletion{StepPolicy::ask, StepPolicy::stop, 0}));
    const ActionReference& second = shortcut->actions[1];
    EXPECT_FALSE(second.isEnabled);
    EXPECT_EQ(second.repeat, (StepRepeat{3, 1.5f}));
    EXPECT_EQ(second.completion, (StepCompletion{StepPolicy::reportMessage, StepPolicy::stop, 0}));
    EXPECT_EQ(shortcut->actions[2].completion,
              (StepCompletion{StepPolicy::continueRun, StepPolicy::stop, 0}));
    EXPECT_EQ(shortcut->launchers, (std::vector<LauncherReference>{{4, true}}));
    EXPECT_EQ(shortcut->repeatCount, 2);
    EXPECT_TRUE(collector.skipped.empty());

    // A pause beyond any timer's reach is clamped to one a document can hold and read back.
    const auto endless = LegacyEntityReaders::shortcut(
        plistOf("<dict><key>cutID</key><integer>3</integer><key>cutrunparams</key><dict>"
                "<key>runrepeatpause</key><real>1e300</real></dict></dict>"),
        collector);
    ASSERT_TRUE(endless.has_value());
    EXPECT_EQ(endless->repeatPause, static_cast<float>(kLongestDelaySeconds));
    EXPECT_EQ(fromJson<Shortcut>(toJson(*endless)), *endless);
}

TEST(LegacyEntityReadersTest, ContextsMenusAndActions) {
    LegacyMigrationCollector collector;
    const auto context = LegacyEntityReaders::context(
        plistOf("<dict><key>contextID</key><integer>3</integer>"
                "<key>contexttype</key><integer>1</integer>"
                "<key>contextactivatedapplication</key><string>/usr/bin/gedit</string>"
                "<key>contextrules</key><array>"
                "<dict><key>ruletype</key><integer>1</integer><key>ruleactive</key><false/>"
                "<key>ruleparams</key><dict><key>keycode</key><integer>49</integer></dict></dict>"
                "<dict><key>ruletype</key><integer>5</integer></dict></array></dict>"),
        collector);
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->name, "Untitled");
    EXPECT_EQ(context->condition, ContextCondition::applicationFrontmost);
    EXPECT_EQ(context->applicationPath, "/usr/bin/gedit");
    ASSERT_EQ(context->rules.size(), 1u);
    EXPECT_EQ(context->rules[0].kind, ContextRuleKind::hotkeyExclusion);
    EXPECT_FALSE(context->rules[0].isEnabled);
    EXPECT_EQ(context->rules[0].params, (Parameters{{"keycode", AnyCodable(49)}}));

    EXPECT_FALSE(
        LegacyEntityReaders::context(plistOf("<dict><key>contextID</key><integer>5</integer>"
                                             "<key>contextname</key><string>Mail</string>"
                                             "<key>contexttype</key><integer>3</integer></dict>"),
                                     collector)
            .has_value());

    const auto menu = LegacyEntityReaders::menu(
        plistOf("<dict><key>menuID</key><integer>2</integer><key>menuname</key><string>M</string>"
                "<key>menuitems</key><array>"
                "<dict><key>menuitemtype</key><integer>1</integer>"
                "<key>menuitemshortcutID</key><integer>12</integer></dict>"
                "<dict><key>menuitemtype</key><integer>9</integer></dict>"
                "<dict><key>menuitemtype</key><integer>3</integer>"
                "<key>menuitemseparatorlabel</key><string>Tools</string></dict>"
                "</array></dict>"),
        collector);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0].targetID, 12u);
    EXPECT_EQ(menu->items[1].separatorLabel, "Tools");

    const auto action =
        LegacyEntityReaders::action(plistOf("<dict><key>actionID</key><integer>7</integer>"
                                            "<key>actiontext</key><string>hello</string></dict>"),
                                    collector);
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(action->pluginClass, LegacyEntityReaders::kGenericActionClass);
    EXPECT_EQ(action->params, (Parameters{{"actiontext", AnyCodable("hello")}}));
    EXPECT_FALSE(LegacyEntityReaders::action(plistOf("<dict><key>actionID</key><integer>8</integer>"
                                                     "<key>AppFSRef</key><data>AAEC</data></dict>"),
                                             collector)
                     .has_value());
    EXPECT_FALSE(LegacyEntityReaders::action(plistOf("<dict><key>actionname</key>"
                                                     "<string>No id</string></dict>"),
                                             collector)
                     .has_value());
    EXPECT_THAT(
        collector.skipped,
        ElementsAre(
            LegacySkippedItem{"context", "Mail", "Could not resolve context application FSRef", 5u},
            LegacySkippedItem{"menu", "M", "Built-in menu items are not imported", 2u},
            LegacySkippedItem{"action", "Untitled",
                              "Could not resolve AppFSRef to application path", 8u},
            LegacySkippedItem{"action", "No id", "Could not parse actionID", std::nullopt}));
}

// The earlier application's export file, with one launcher that cannot be converted.
const char* kLegacyExport =
    "<dict>"
    "<key>exportedactions</key><array>"
    "<dict><key>actionID</key><integer>1</integer><key>actionname</key><string>Run</string>"
    "<key>actionclass</key><string>CommandShortcut</string></dict></array>"
    "<key>exportedshortcuts</key><array>"
    "<dict><key>cutID</key><integer>2</integer><key>cutname</key><string>Go</string>"
    "<key>cutactions</key><array><dict><key>cutactionID</key><integer>1</integer></dict>"
    "</array></dict></array>"
    "<key>exportedlaunchers</key><array>"
    "<dict><key>launcherID</key><integer>1</integer><key>launchertype</key><integer>8</integer>"
    "</dict></array>"
    "<key>exportedmenus</key><string>not a list</string>"
    "</dict>";

TEST(LegacyEntityReadersTest, LegacyExportFilesImportInXmlAndBinaryForm) {
    const std::string xml = xmlPlist(kLegacyExport);
    plist_t tree = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &tree);
    ASSERT_NE(tree, nullptr);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &binary, &length);
    plist_free(tree);
    const std::string bin(binary, length);
    std::free(binary);
    ASSERT_EQ(bin.substr(0, 8), "bplist00");

    for (const std::string& file : {xml, bin}) {
        const ImportPreview preview = ImportExport::previewBundle(file);
        EXPECT_EQ(preview.summary(), "1 shortcuts, 1 actions");
        EXPECT_EQ(preview.dangerousActions.size(), 1u);
        DataStore store;
        store.nextIDs.actions = 5;
        const ImportReport report = ImportExport::importBundle(file, store, WallTime{});
        EXPECT_EQ(report.summary(), "Imported 1 shortcuts, 1 actions");
        ASSERT_EQ(store.shortcuts.size(), 1u);
        EXPECT_EQ(store.shortcuts[0].actions[0].id, 5u);
    }
    LegacyMigrationCollector collector;
    std::vector<std::string> paths;
    ASSERT_TRUE(readLegacyExportFile(xml, WallTime{}, &collector, &paths).has_value());
    EXPECT_EQ(collector.skipped.size(), 1u);
    EXPECT_THAT(paths, ElementsAre("exportedlaunchers[0]"));
    // A property list whose top level is not a dictionary is no export file.
    EXPECT_THROW(ImportExport::previewBundle(xmlPlist("<array/>")), ImportError);
}

TEST(LegacyEntityReadersTest, PropertyListsNestedBeyondTheBoundAreRefused) {
    std::string deep;
    for (size_t level = 0; level <= kMaxPropertyListDepth + 1; ++level) {
        deep += "<array>";
    }
    for (size_t level = 0; level <= kMaxPropertyListDepth + 1; ++level) {
        deep += "</array>";
    }
    EXPECT_FALSE(parsePropertyList(xmlPlist(deep)).has_value());
    EXPECT_FALSE(parsePropertyList("").has_value());
    EXPECT_FALSE(parsePropertyList("{\"version\": 3}").has_value());
    EXPECT_TRUE(parsePropertyList(xmlPlist("<array><array/></array>")).has_value());
}

// A binary property list of `objects` (each its marker and bytes), the first being the top one,
// with two-byte offsets and one-byte references.
std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string file = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        offsets += static_cast<char>(file.size() >> 8);
        offsets += static_cast<char>(file.size() & 0xFF);
        file += object;
    }
    const size_t table = file.size();
    file += offsets;
    std::string trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 1;
    trailer[15] = static_cast<char>(objects.size());
    trailer[30] = static_cast<char>(table >> 8);
    trailer[31] = static_cast<char>(table & 0xFF);
    return file + trailer;
}

TEST(LegacyEntityReadersTest, BinaryPropertyListsAreReadWithinTheirBounds) {
    using namespace std::string_literals;
    // {"a\0b": "c\0d", "é": [1]}, the last key in UTF-16.
    const auto parsed = parsePropertyList(binaryPlist({"\xD2\x01\x02\x03\x04"s,
                                                       "\x53"
                                                       "a\0b"s,
                                                       "\x61\x00\xE9"s,
                                                       "\x53"
                                                       "c\0d"s,
                                                       "\xA1\x05"s, "\x10\x01"s}));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toAnyCodable(),
              AnyCodable(AnyCodable::Map{{"a\0b"s, AnyCodable("c\0d"s)},
                                         {"\xC3\xA9", AnyCodable(AnyCodable::Array{1})}}));

    // Texts join documents, which hold UTF-8 only; dates beyond what wall time counts have no
    // text.
    EXPECT_EQ(parsePropertyList(binaryPlist({"\x52\x41\xFF"s}))->toAnyCodable(),
              AnyCodable("A\xEF\xBF\xBD"));
    EXPECT_EQ(
        parsePropertyList(binaryPlist({"\x33\x7F\xEF\xFF\xFF\xFF\xFF\xFF\xFF"s}))->toAnyCodable(),
        AnyCodable());
    // An unpaired surrogate becomes U+FFFD; a pair becomes its one code point.
    EXPECT_EQ(
        parsePropertyList(binaryPlist({"\x64\xD8\x00\x00\x41\xD8\x3D\xDE\x00"s}))->toAnyCodable(),
        AnyCodable("\xEF\xBF\xBD"
                   "A\xF0\x9F\x98\x80"));

    std::string wide = "\xAF\x10\x80"s;  // an array of 128 references to the next object
    const std::vector<std::string> refusedFiles[] = {
        {"\xD1\x01\x02"s, "\x10\x05"s, "\x10\x06"s},  // a key that is a number
        {"\xA1\x00"s},                                // an array holding itself
        {"\xA1\x07"s},                                // a reference to no object
        {"\x5F\x10\x40"
         "abc"s},   // a text longer than the file
        {"\x70"s},  // no such marker
    };
    for (const auto& objects : refusedFiles) {
        EXPECT_FALSE(parsePropertyList(binaryPlist(objects)).has_value()) << objects[0];
    }
    // Levels of arrays of 128 references to the next level: three expand to two million
    // values, beyond the bound; two are well within it.
    const auto nested = [&](char levels) {
        std::vector<std::string> objects;
        for (char level = 1; level <= levels; ++level) {
            objects.push_back(wide + std::string(128, level));
        }
        objects.push_back("\x00"s);
        return binaryPlist(objects);
    };
    EXPECT_FALSE(parsePropertyList(nested(3)).has_value());
    EXPECT_TRUE(parsePropertyList(nested(2)).has_value());
    // XML never holds a NUL byte.
    EXPECT_FALSE(parsePropertyList(xmlPlist("<string>a\0b</string>"s)).has_value());
}

}  // namespace
}  // namespace orvex
