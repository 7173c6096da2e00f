#include <gtest/gtest.h>

#include "platform/linux/gio/DesktopEntryMatch.h"

namespace orvex::gio {
namespace {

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
    const std::vector<DesktopEntry> entries = {
        entry("org.example.Editor", "", "editor", "/usr/bin/editor"),
        entry("org.example.Viewer", "ViewerWindow", "viewer"),
        entry("terminal", "", "/usr/bin/term"),
        entry("org.example.Helper", "", "helper", "", true),
        entry("org.example.Tool.Hidden", "ToolWindow", "tool", "", true),
        entry("org.example.Tool", "ToolWindow", "tool"),
        entry("python-app", "", "app.py"),
    };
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

TEST(DesktopEntryMatchTest, IdentifiersLoseTheirSuffixOnlyAtTheEnd) {
    EXPECT_EQ(desktopIdWithoutSuffix("org.example.Tool.desktop"), "org.example.Tool");
    EXPECT_EQ(desktopIdWithoutSuffix("org.example.Tool"), "org.example.Tool");
    EXPECT_EQ(desktopIdWithoutSuffix(".desktop"), ".desktop");
}

}  // namespace
}  // namespace orvex::gio
