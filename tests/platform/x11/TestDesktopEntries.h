#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/x11/OpenboxDesktop.h"
#include "support/TemporaryHome.h"

namespace orvex::testing {

// The desktop entry of the test window client, in data and configuration folders of its own that
// hold nothing else: a launcher path and an identifier the tests know, and the default handler of
// "orvextest:" links. GLib reads the XDG folders once per process, so they are set up once, before
// anything asks GIO, and serve every test of the binary.
struct TestDesktopEntries {
    static constexpr const char* kIdentifier = "org.orvex.TestClient";
    static constexpr const char* kName = "Orvex Test Client";
    static constexpr const char* kWindowClass = "OrvexTestClient";
    // A second application on the same program, told apart by its window class.
    static constexpr const char* kOtherIdentifier = "org.orvex.OtherClient";
    static constexpr const char* kOtherName = "Orvex Other Client";
    static constexpr const char* kOtherWindowClass = "OrvexOtherClient";
    // A program of its own (a copy of the client) with two entries, as Mousepad has: one that
    // starts it, one that opens its settings. The settings entry sits in the user's folder, which
    // GIO lists first.
    static constexpr const char* kNotesIdentifier = "org.orvex.Notes";
    static constexpr const char* kNotesName = "Orvex Notes";
    static constexpr const char* kNotesSettingsIdentifier = "org.orvex.Notes-settings";

    static const TestDesktopEntries& instance() {
        static const TestDesktopEntries entries;
        return entries;
    }

    std::string file(const char* identifier = kIdentifier) const {
        return (home / "data/applications" / identifier).string() + ".desktop";
    }
    std::string notesProgram() const { return (home / "bin/orvex-notes").string(); }

  private:
    TemporaryHome home;

    void write(const char* identifier, const char* name, const char* windowClass,
               const char* more) const {
        std::ofstream(file(identifier))
            << "[Desktop Entry]\nType=Application\nName=" << name
            << "\nExec=" << testWindowClientPath() << " --class " << windowClass
            << " %u\nStartupWMClass=" << windowClass << more << "\n";
    }

    TestDesktopEntries() {
        std::filesystem::create_directories(home / "data/applications");
        std::filesystem::create_directories(home / "config");
        std::filesystem::create_directories(home / "system");
        write(kIdentifier, kName, kWindowClass, "\nMimeType=x-scheme-handler/orvextest;");
        write(kOtherIdentifier, kOtherName, kOtherWindowClass, "");
        std::filesystem::create_directories(home / "bin");
        std::filesystem::create_directories(home / "system/applications");
        std::filesystem::copy_file(testWindowClientPath(), notesProgram());
        std::ofstream(file(kNotesSettingsIdentifier))
            << "[Desktop Entry]\nType=Application\nName=Orvex Notes Settings\nExec="
            << notesProgram() << " --title Settings\n";
        std::ofstream(home / "system/applications" / (std::string(kNotesIdentifier) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << kNotesName
            << "\nExec=" << notesProgram() << " %U\n";
        std::ofstream(home / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/orvextest=" << kIdentifier << ".desktop\n";
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (home / "system").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (home / "system").c_str(), 1);
    }
};

}  // namespace orvex::testing
