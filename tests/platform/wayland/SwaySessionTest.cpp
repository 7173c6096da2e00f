// The session detection against a real headless sway: its IPC socket confirms it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/LinuxSession.h"
#include "support/SwaySession.h"

namespace orvex {
namespace {

using testing::SwaySession;

TEST(SwaySessionTest, ARunningSwayIsConfirmedOverItsIpcAndAStaleSocketIsNot) {
    if (const auto missing = SwaySession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway;
    SessionVariables variables{"wayland", sway.waylandDisplay(), "", sway.ipcSocket(),
                               sway.runtimeFolder().string()};
    const LinuxSession session = detectLinuxSession(variables, SessionProbes::machine());
    EXPECT_EQ(session.compositor, Compositor::sway);
    EXPECT_EQ(session.swaySocket, sway.ipcSocket());
    EXPECT_EQ(session.compositorVersion, "1.7");
    EXPECT_EQ(session.description(), "a Wayland session of sway 1.7");

    // A variable naming a socket nothing answers on, as after the compositor ended, is not
    // taken for sway, nor is a program that answers without speaking its protocol.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", sway.runtimeFolder().c_str(), 1);
    variables.swaySocket = (sway.runtimeFolder() / "sway-ipc.gone.sock").string();
    variables.runtimeFolder.clear();
    EXPECT_EQ(detectLinuxSession(variables, SessionProbes::machine()).compositor,
              Compositor::unidentified);
    variables.swaySocket = (sway.runtimeFolder() / sway.waylandDisplay()).string();
    EXPECT_EQ(detectLinuxSession(variables, SessionProbes::machine()).compositor,
              Compositor::unidentified);
}

}  // namespace
}  // namespace orvex
