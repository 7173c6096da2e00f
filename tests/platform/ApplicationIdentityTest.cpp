#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ApplicationIdentity.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

// gedit and xterm as a Debian desktop reports them: an entry, the program its process runs and
// the classes of its windows.
ApplicationIdentity gedit() {
    return {.desktopId = "org.gnome.gedit",
            .location = "/usr/share/applications/org.gnome.gedit.desktop",
            .programs = {"/usr/bin/gedit"},
            .windowClasses = {"gedit", "Gedit"}};
}

ApplicationIdentity xterm() {
    return {.desktopId = "debian-xterm",
            .location = "/usr/share/applications/debian-xterm.desktop",
            .programs = {"/usr/bin/xterm"},
            .windowClasses = {"xterm", "XTerm"}};
}

TEST(ApplicationIdentityTest, AnApplicationAnswersToEveryNameAUserKnowsItBy) {
    const struct {
        const char* name;
        ApplicationIdentity application;
        bool named;
    } cases[] = {
        {"/usr/bin/gedit", gedit(), true},
        {"gedit", gedit(), true},
        {"GEDIT", gedit(), true},
        {"Gedit", gedit(), true},
        {"org.gnome.gedit", gedit(), true},
        {"org.gnome.gedit.desktop", gedit(), true},
        {"/usr/share/applications/org.gnome.gedit.desktop", gedit(), true},
        {"/usr/local/share/applications/org.gnome.gedit.desktop", gedit(), true},
        {"xterm", xterm(), true},
        {"XTerm", xterm(), true},
        {"debian-xterm", xterm(), true},
        {"/usr/bin/xterm", xterm(), true},
        {"/usr/bin/../bin/xterm", xterm(), true},
        // Other applications' names, and parts of names, name nothing.
        {"/usr/bin/gedit", xterm(), false},
        {"gedit", xterm(), false},
        {"org.gnome", gedit(), false},
        {"ged", gedit(), false},
        {"/usr/bin/ged", gedit(), false},
        {"/usr/share/applications/debian-xterm.desktop", gedit(), false},
        {"/opt/gedit", gedit(), false},
        {"", gedit(), false},
        // A simulated application known only by where it is installed.
        {"/apps/Mail", {.location = "/apps/Mail"}, true},
        {"/apps/Notes", {.location = "/apps/Mail"}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesApplication(c.name, c.application), c.named);
    }
}

TEST(ApplicationIdentityTest, AProgramNamedThroughALinkIsTheFileTheLinkLeadsTo) {
    testing::TemporaryHome home;
    std::filesystem::create_directories(home / "lib/editor");
    std::filesystem::create_directories(home / "bin");
    const std::filesystem::path program = home / "lib/editor/editor-bin";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::create_symlink(program, home / "bin/editor");
    const ApplicationIdentity running{.programs = {program.string()}};

    EXPECT_TRUE(namesApplication((home / "bin/editor").string(), running));
    EXPECT_TRUE(namesApplication("editor-bin", running));
    // The link's own name is not the program's: only its path leads there.
    EXPECT_FALSE(namesApplication("editor", running));
}

}  // namespace
}  // namespace orvex
