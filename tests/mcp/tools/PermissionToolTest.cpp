/*
 * Calls the permission tool directly over the simulated desktop's services and checks its two
 * answers: a report on all permissions and a request for one. Each desktop test switches off a
 * single permission, so granted and missing ones are seen side by side. A request that cannot be
 * met is still a success result whose text gives the status and the remedy; an unknown or absent
 * permission name is an argument error.
 */
#include "mcp/server/tools/PermissionTool.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

class PermissionToolTest : public testing::FakeDesktopToolTest {
  protected:
    PermissionTool tool{platform.accessibility, platform.screenCapture, platform.speechRecognizer};
};

TEST_F(PermissionToolTest, CheckReportsEachPermissionAndHowToGrantTheMissingOnes) {
    // With the microphone as the one missing permission, the count is 3 of 4, and how_to_grant
    // must appear in its entry but not in the granted accessibility entry.
    desktop->setPermission(fake::Permission::microphone, false);
    const json reply = resultJson(tool.check(json::object()));
    EXPECT_EQ(reply["granted_count"], 3);
    EXPECT_EQ(reply["summary"], "3 of 4 permissions granted");
    EXPECT_EQ(reply["permissions"]["accessibility"]["granted"], true);
    EXPECT_EQ(reply["permissions"]["accessibility"]["used_for"],
              "Keyboard/mouse control, UI element reading, app control, menu clicking");
    EXPECT_FALSE(reply["permissions"]["accessibility"].contains("how_to_grant"));
    const json microphone = reply["permissions"]["microphone"];
    EXPECT_EQ(microphone["granted"], false);
    EXPECT_EQ(microphone["how_to_grant"],
              "Connect a microphone and let this user open it (a PulseAudio or PipeWire session, "
              "or membership of the audio group).");
    EXPECT_EQ(microphone["on_this_system"],
              "The sound server has an input, or a sound capture device this user may open "
              "exists. Linux asks no per-application consent.");
}

TEST(PermissionToolWithoutServicesTest, MissingServicesCountAsNotGranted) {
    // Null stands for a service the platform does not offer. The tool has to answer with a count
    // of 0 and a normal request text instead of dereferencing the pointers.
    PermissionTool tool{nullptr, nullptr, nullptr};
    EXPECT_EQ(resultJson(tool.check(json::object()))["granted_count"], 0);
    // Just the beginning is compared, because the installation advice goes on after this text.
    EXPECT_TRUE(failureOf(tool.request({{"permission", "speech_recognition"}}))
                    .starts_with("(success) Speech Recognition permission status: not granted. It "
                                 "cannot be granted from here. Install"));
}

TEST_F(PermissionToolTest, RequestAnswersForEachPermission) {
    desktop->setPermission(fake::Permission::screenRecording, false);
    struct Case {
        json permission;
        std::string expected;
    };
    // Screen recording was withdrawn above, so its row gets the remedy while accessibility and
    // microphone report being granted already.
    for (const Case& c : std::vector<Case>{
             {"accessibility", "(success) Accessibility permission is already granted."},
             {"microphone", "(success) Microphone permission is already granted."},
             {"screen_recording",
              "(success) Screen Recording permission status: not granted. It cannot be granted "
              "from here. Run the server inside an X11 session this user may connect to (DISPLAY "
              "set and the X authority file readable)."},
             {"camera",
              "INVALID_ARGS: Unknown permission: 'camera'. Valid values: accessibility, "
              "screen_recording, microphone, speech_recognition"},
             {nullptr,
              "INVALID_ARGS: Required parameter: permission. Valid values: accessibility, "
              "screen_recording, microphone, speech_recognition"},
         }) {
        json arguments = json::object();
        // A null in the table means that the argument is left out altogether, which is what leads
        // to the "Required parameter" answer.
        if (!c.permission.is_null()) {
            arguments["permission"] = c.permission;
        }
        EXPECT_EQ(failureOf(tool.request(arguments)), c.expected) << c.permission;
    }
}

}  // namespace
}  // namespace orvex::mcp
