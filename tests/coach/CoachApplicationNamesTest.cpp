#include <gtest/gtest.h>

#include <fstream>

#include "coach/answers/CoachApplicationNames.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

gio::DesktopEntry entry(std::string id, std::string name, std::string executable,
                        bool noDisplay = false) {
    return gio::DesktopEntry{.id = id,
                             .name = std::move(name),
                             .filename = "/usr/share/applications/" + id + ".desktop",
                             .startupWMClass = "",
                             .executable = std::move(executable),
                             .executablePath = "",
                             .noDisplay = noDisplay};
}

TEST(CoachApplicationNamesTest, CleansTheNameAsAsked) {
    const std::pair<const char*, const char*> cases[] = {
        {"  Safari.app?! ", "Safari"},
        {"Mail.APP", "Mail"},
        {"...Google Chrome,", "Google Chrome"},
        {"Apple.application", "Applelication"},
        {"Safari ?", "Safari"},
        {"Mail .app", "Mail"},
    };
    for (const auto& [asked, cleaned] : cases) {
        EXPECT_EQ(CoachApplicationNames::cleaned(asked), cleaned);
    }
}

TEST(CoachApplicationNamesTest, ResolvesByNameThenIdThenProgram) {
    const std::vector<gio::DesktopEntry> entries{
        entry("org.gnome.TextEditor", "Text Editor", "gnome-text-editor"),
        entry("firefox-esr-hidden", "Firefox ESR", "firefox-esr", true),
        entry("firefox-esr", "Firefox ESR", "/usr/lib/firefox-esr/firefox-esr"),
        entry("editor", "Something Else", "vi"),
        entry("gvim", "GVim", "gvim"),
    };
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"text editor", "/usr/share/applications/org.gnome.TextEditor.desktop"},
        {"Firefox ESR", "/usr/share/applications/firefox-esr.desktop"},
        {"org.gnome.texteditor", "/usr/share/applications/org.gnome.TextEditor.desktop"},
        {"editor", "/usr/share/applications/editor.desktop"},
        {"gnome-text-editor", "/usr/share/applications/org.gnome.TextEditor.desktop"},
        {"firefox-esr", "/usr/share/applications/firefox-esr.desktop"},
        {"Netscape", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CoachApplicationNames::resolve(entries, name), path);
    }
}

TEST(CoachApplicationNamesTest, TheDisplayNameIsTheEntrysName) {
    testing::TemporaryHome home;
    const std::filesystem::path file = home / "org.example.Writer.desktop";
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Word Writer\nExec=true\n";
    EXPECT_EQ(CoachApplicationNames::displayName(file.string(), "writer"), "Word Writer");
    // Without a readable entry, the file name stands in.
    EXPECT_EQ(CoachApplicationNames::displayName((home / "Gone.desktop").string(), "gone"), "Gone");
    EXPECT_EQ(CoachApplicationNames::displayName("/usr/bin/gimp", "gimp"), "gimp");
    EXPECT_EQ(CoachApplicationNames::displayName("/", "google chrome"), "Google Chrome");
}

}  // namespace
}  // namespace orvex
