/*
 * Checks how a running process is matched to a desktop entry, and what that entry tells about its
 * application. matchDesktopEntry weighs a process's window classes, executable file and program
 * name against a list of entries and returns an index into that list, or nothing. Where several
 * entries fit, one that starts the program without options of its own goes before one that adds
 * some, and a shown entry goes before a hidden one.
 */
#include <gtest/gtest.h>

#include "platform/linux/gio/DesktopEntryMatch.h"

namespace orvex::gio {
namespace {

// Leaves the arguments empty, so the entry counts as starting the program itself until a test sets
// some. `executable` is the program as Exec names it and `path` the file it was found at, empty
// when there is none.
DesktopEntry entry(std::string id, std::string wmClass, std::string executable,
                   std::string path = "", bool noDisplay = false) {
    return DesktopEntry{.id = std::move(id),
                        .name = "",
                        .filename = "",
                        .startupWMClass = std::move(wmClass),
                        .executable = std::move(executable),
                        .executablePath = std::move(path),
                        .noDisplay = noDisplay};
}

TEST(DesktopEntryMatchTest, TheStrongestSignPicksTheEntry) {
    // The expected values are indexes into this list, so a new entry belongs at the end. The
    // hidden Tool entry stands at 4, ahead of its shown twin at 5, so taking the first match would
    // give the wrong one.
    const std::vector<DesktopEntry> entries = {
        entry("org.example.Editor", "", "editor", "/usr/bin/editor"),
        entry("org.example.Viewer", "ViewerWindow", "viewer"),
        entry("terminal", "", "/usr/bin/term"),
        entry("org.example.Helper", "", "helper", "", true),
        entry("org.example.Tool.Hidden", "ToolWindow", "tool", "", true),
        entry("org.example.Tool", "ToolWindow", "tool"),
        entry("python-app", "", "app.py"),
    };
    // The last string of a process is the program as it was started. For a script it differs from
    // the executable: python3.11 runs /srv/app.py, and only the file name app.py leads to entry 6.
    // In the same way /opt/term/bin/term finds /usr/bin/term by its last part. Window classes are
    // compared exactly, while "Terminal" finds the id "terminal" despite its case.
    const struct {
        const char* name;
        ProcessIdentity process;
        std::optional<size_t> expected;
    } cases[] = {
        {"declared window class", {{"viewer", "ViewerWindow"}, "/usr/bin/other", "other"}, 1},
        {"the class is case-sensitive as declared", {{"viewerwindow"}, "", ""}, std::nullopt},
        {"desktop id equals a class in any case", {{"Terminal", "TERMINAL"}, "", ""}, 2},
        {"the same executable file", {{"ed", "Ed"}, "/usr/bin/editor", "ed"}, 0},
        {"the same program name", {{}, "/opt/term/bin/term", "/opt/term/bin/term"}, 2},
        {"a script under its interpreter", {{}, "/usr/bin/python3.11", "/srv/app.py"}, 6},
        {"a shown entry wins over a hidden one", {{"tool", "ToolWindow"}, "", ""}, 5},
        {"a hidden entry when none is shown", {{}, "/usr/lib/helper", "helper"}, 3},
        {"the class before the program", {{"x", "ViewerWindow"}, "/usr/bin/editor", "editor"}, 1},
        {"nothing in common", {{"Unknown"}, "/usr/bin/unknown", "unknown"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchDesktopEntry(entries, c.process), c.expected);
    }
}

TEST(DesktopEntryMatchTest, TheEntryThatStartsTheProgramItselfWinsOverItsSideDoors) {
    // Mousepad's two entries, its settings dialog listed first, as GIO may list them.
    DesktopEntry settings =
        entry("org.xfce.mousepad-settings", "", "mousepad", "/usr/bin/mousepad");
    settings.arguments = {"--preferences"};
    DesktopEntry editor = entry("org.xfce.mousepad", "", "mousepad", "/usr/bin/mousepad");
    editor.arguments = {"%U"};
    // Hidden, but without options: this sets the two preferences against each other, and starting
    // the program itself has to outweigh being shown.
    DesktopEntry hiddenEditor = entry("mousepad-hidden", "", "mousepad", "/usr/bin/mousepad", true);
    // The settings entry comes first in each row, so index 1 shows that the order of the list did
    // not decide. In the second row "mousepad" equals the last part of org.xfce.mousepad, but not
    // "mousepad-settings".
    const struct {
        const char* name;
        std::vector<DesktopEntry> entries;
        ProcessIdentity process;
        std::optional<size_t> expected;
    } cases[] = {
        {"by the program", {settings, editor}, {{"Other"}, "/usr/bin/mousepad", "mousepad"}, 1},
        {"by the last part of the id", {settings, editor}, {{"mousepad", "Mousepad"}, "", ""}, 1},
        {"a hidden entry of the program over a shown side door",
         {settings, hiddenEditor},
         {{}, "/usr/bin/mousepad", "mousepad"},
         1},
        {"a side door when nothing else starts the program",
         {settings},
         {{}, "/usr/bin/mousepad", "mousepad"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchDesktopEntry(c.entries, c.process), c.expected);
    }
}

// Field codes are placeholders that the launcher replaces with files, addresses, the icon, the
// name or the entry's own location, so they ask for no special mode. "%Z" is no such code and "%%"
// stands for a plain percent sign, so both count as real arguments, and one real argument next to
// a field code is enough to decide.
TEST(DesktopEntryMatchTest, OnlyFieldCodesLeaveTheProgramItself) {
    const struct {
        std::vector<std::string> arguments;
        bool itself;
    } cases[] = {
        {{}, true},
        {{"%U"}, true},
        {{"%f", "%i", "%c", "%k"}, true},
        {{"--preferences"}, false},
        {{"--new-window", "%U"}, false},
        {{"%Z"}, false},
        {{"%%"}, false},
    };
    for (const auto& c : cases) {
        DesktopEntry each = entry("id", "", "program");
        each.arguments = c.arguments;
        EXPECT_EQ(each.launchesProgramItself(), c.itself) << ::testing::PrintToString(c.arguments);
    }
}

// The path found for the program is preferred to the name in Exec: the list holds /usr/bin/xterm
// alone, not "xterm" as well.
TEST(DesktopEntryMatchTest, AnEntryTellsItsApplicationByItsIdFileProgramAndClass) {
    DesktopEntry xterm = entry("debian-xterm", "XTerm", "xterm", "/usr/bin/xterm");
    xterm.filename = "/usr/share/applications/debian-xterm.desktop";
    const ApplicationIdentity identity = identityOf(xterm);
    EXPECT_EQ(identity.desktopId, "debian-xterm");
    EXPECT_EQ(identity.location, "/usr/share/applications/debian-xterm.desktop");
    EXPECT_EQ(identity.programs, std::vector<std::string>{"/usr/bin/xterm"});
    EXPECT_EQ(identity.windowClasses, std::vector<std::string>{"XTerm"});
    // A program not found on PATH is still named by what Exec says.
    EXPECT_EQ(identityOf(entry("tool", "", "tool")).programs, std::vector<std::string>{"tool"});
}

TEST(DesktopEntryMatchTest, IdentifiersLoseTheirSuffixOnlyAtTheEnd) {
    EXPECT_EQ(desktopIdWithoutSuffix("org.example.Tool.desktop"), "org.example.Tool");
    EXPECT_EQ(desktopIdWithoutSuffix("org.example.Tool"), "org.example.Tool");
    // Taking the suffix off here would leave an empty identifier, so the name is kept whole.
    EXPECT_EQ(desktopIdWithoutSuffix(".desktop"), ".desktop");
}

}  // namespace
}  // namespace orvex::gio
