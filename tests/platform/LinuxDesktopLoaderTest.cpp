/*
 * Checks how the desktop and session modules are located, loaded and used at run time. A path is
 * first derived from the program's own location; loading then either yields a module whose
 * functions can be called or throws PlatformUnavailableError with the reason. The last two tests
 * load the modules of this build, and clear the session's environment variables first so that a
 * developer's running desktop cannot change the answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/LoopDriver.h"
#include "platform/SecretStore.h"
#include "platform/linux/module/LinuxDesktopLoader.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

TEST(LinuxDesktopLoaderTest, ModulesAreFoundBesideTheProgramsOwnFolder) {
    // The program's name and its folder are dropped and lib/orvex is added to what remains:
    // /usr/bin/orvex leaves /usr, which gives /usr/lib/orvex.
    const struct {
        const char* executable;
        const char* module;
    } cases[] = {
        {"/usr/bin/orvex", "/usr/lib/orvex/orvex-linux-desktop.so"},
        {"/home/me/orvex/build/dev/apps/orvexd/orvexd",
         "/home/me/orvex/build/dev/apps/lib/orvex/orvex-linux-desktop.so"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(linuxModuleBeside(each.executable, LinuxDesktopModule::kFile), each.module)
            << each.executable;
    }
}

TEST(LinuxDesktopLoaderTest, AModuleThatCannotBeUsedIsRefusedWithTheReason) {
    testing::TemporaryHome home;
    const auto notALibrary = home / "orvex-linux-desktop.so";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens it. Its 20 bytes are fewer than an ELF header needs, hence the reason "file too
    // short".
    std::ofstream(notALibrary) << "not a shared object\n";
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {home / "absent.so", "No such file or directory"},
        {notALibrary, "file too short"},
        // A real shared object that is not the desktop's module.
        {"libm.so.6", "it has no orvex_linux_desktop_module"},
    };
    // The bare name libm.so.6 has no slash, so the dynamic linker looks it up in its search path;
    // that library opens, and is refused only for the symbol it lacks.
    for (const auto& each : cases) {
        try {
            loadLinuxDesktopModule(each.path);
            ADD_FAILURE() << each.path << " was taken";
        } catch (const PlatformUnavailableError& error) {
            EXPECT_THAT(error.what(), HasSubstr("the desktop module " + each.path.string() +
                                                " cannot be used: "));
            EXPECT_THAT(error.what(), HasSubstr(each.reason));
        }
    }
}

// The module of this build, loaded into a process that does not link the desktop, brings up
// the real backend on a headless machine, with its services unavailable for the same reason as
// when the backend is linked.
TEST(LinuxDesktopLoaderTest, TheBuiltModuleConnectsTheDesktopOfThisBuild) {
    testing::TemporaryHome home;
    ::unsetenv("DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", home.root().c_str(), 1);
    const LinuxDesktopModule& module = loadLinuxDesktopModule(ORVEX_LINUX_DESKTOP_MODULE);
    EXPECT_STREQ(module.interface, LinuxDesktopModule::kInterface);

    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    // With named false a missing display still gives a complete platform whose services carry
    // their reasons. The same call with named true, at the end of this test, throws instead.
    const ConnectedPlatform connected =
        module.connect(loop, PlatformSettings{home.paths()}, /*named=*/false);
    EXPECT_EQ(connected.platform.name(), "linux");
    EXPECT_TRUE(connected.platform.isComplete());
    // The position is fixed, so the name is compared first to show that the reason belongs to the
    // input service.
    const ServiceStatus& input = connected.services.at(3);
    EXPECT_EQ(input.service, "input");
    EXPECT_EQ(input.unavailableReason, "no X display (DISPLAY is not set)");
    EXPECT_EQ(module.makeSecretStore(home.paths())->backendName(), "file");
    EXPECT_THROW(module.connect(loop, PlatformSettings{home.paths()}, /*named=*/true),
                 PlatformUnavailableError);
}

// The small module a server asks at start answers without the desktop's libraries.
TEST(LinuxDesktopLoaderTest, TheSessionModuleSaysWhyThereIsNoAccessibilityBus) {
    testing::TemporaryHome home;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", home.root().c_str(), 1);
    const LinuxSessionModule& module = loadLinuxSessionModule(ORVEX_LINUX_SESSION_MODULE);
    const auto problem = module.accessibilityBusProblem();
    // The absence of a value would mean that the bus is usable, so this must stop the test before
    // the text is read.
    ASSERT_TRUE(problem);
    EXPECT_THAT(*problem, HasSubstr("accessibility bus"));
}

}  // namespace
}  // namespace orvex
