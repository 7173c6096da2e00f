// The GlobalShortcuts portal's keyboard tap against a fake portal on a private session bus that
// answers as the desktop's would: a session, a binding the user granted, cancelled or denied, and
// the Activated signal of a bound shortcut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/LoopDriver.h"
#include "platform/KeyEvent.h"
#include "platform/gnome/FakePortalConnection.h"
#include "platform/kde/KwinPolling.h"
#include "platform/linux/gnome/PortalShortcutTap.h"
#include "support/PrivateBus.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

// The two bits add up to 786432, the number that ends the shortcut ids in the tests below.
constexpr uint64_t kControlOption = KeyFlags::control | KeyFlags::option;
const KeyStroke kChord{KeyCodes::k, kControlOption};  // Control+Option+K
// 0x23 is 35 in decimal, so this stroke's shortcut id is "orvex-35-786432".
const KeyStroke kLater{0x23 /* p */, kControlOption};
// One fixed handle serves every session: CreateSession hands it out and activate() names it again,
// so the client can match the signal to its session.
constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/1_0/orvex";

// org.freedesktop.portal.Desktop's GlobalShortcuts: CreateSession answers `sessionCode`,
// BindShortcuts `bindCode` (0 granted, 1 cancelled, 2 denied) binding every shortcut asked for
// but `refusedId`; activate() sends a shortcut's Activated signal.
class FakeShortcutsPortal {
  public:
    explicit FakeShortcutsPortal(const std::string& address)
        : connection_(address, "org.freedesktop.portal.GlobalShortcuts", kVtable, this) {}

    // Sends the signal from the test's side, holding the connection's lock while it uses the bus.
    // It does not check that the id was ever bound, which lets a test send one that was refused.
    void activate(const std::string& id) {
        auto lock = connection_.lock();
        // sd-bus reads the variable arguments by the signature, so the timestamp must be a full
        // 64-bit value for "t"; the last 0 is the number of entries in the empty options.
        sd_bus_emit_signal(connection_.bus(), "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.GlobalShortcuts", "Activated", "osta{sv}",
                           kSession, id.c_str(), uint64_t{0}, 0);
        // Pushes the queued signal out now, before the lock is released, rather than when the bus
        // is next processed.
        sd_bus_flush(connection_.bus());
    }
    // Returns a copy made under the lock, so the caller can compare it while the portal goes on
    // working.
    std::vector<std::string> triggersAsked() {
        auto lock = connection_.lock();
        return triggers_;
    }

    std::atomic<uint32_t> sessionCode{0};
    std::atomic<uint32_t> bindCode{0};
    // A plain string, unlike the two codes above, so set it before the tap binds anything.
    std::string refusedId;

  private:
    // The token among the options, with the request path it makes for the caller.
    static std::string requestOf(sd_bus_message* call, const char* tokenKey) {
        std::string token;
        // The options must be the next unread argument: they come first in CreateSession but last
        // in BindShortcuts, whose handler reads the other three before calling this.
        sd_bus_message_enter_container(call, 'a', "{sv}");
        while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(call, "s", &key);
            if (std::string_view(key) == tokenKey) {
                const char* value = nullptr;
                sd_bus_message_read(call, "v", "s", &value);
                token = value;
            } else {
                sd_bus_message_skip(call, "v");
            }
            sd_bus_message_exit_container(call);
        }
        // Drops the leading colon of the unique name and turns its dots into underscores, as
        // ":1.42" into "1_42", because an object path allows neither character.
        std::string sender = sd_bus_message_get_sender(call) + 1;
        std::replace(sender.begin(), sender.end(), '.', '_');
        return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    }

    static int version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                       sd_bus_error*) {
        return sd_bus_message_append(reply, "u", 1u);
    }

    static int createSession(sd_bus_message* call, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeShortcutsPortal*>(data);
        const std::string request = requestOf(call, "handle_token");
        sd_bus_reply_method_return(call, "o", request.c_str());
        // The session handle is sent even with a cancelled or denied code, so the client has to
        // judge by the code and not by whether a handle came.
        return sd_bus_emit_signal(self->connection_.bus(), request.c_str(),
                                  "org.freedesktop.portal.Request", "Response", "ua{sv}",
                                  self->sessionCode.load(), 1, "session_handle", "s", kSession);
    }

    // Takes the call apart in signature order (session, shortcuts, parent window, options),
    // replies with the request path and then sends the Response. Each shortcut's id is kept for
    // the answer and its preferred trigger for triggersAsked().
    static int bindShortcuts(sd_bus_message* call, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeShortcutsPortal*>(data);
        const char* session = nullptr;
        // Read only to move on to the shortcuts; the handle is not compared with the one given
        // out.
        sd_bus_message_read(call, "o", &session);
        std::vector<std::string> ids;
        sd_bus_message_enter_container(call, 'a', "(sa{sv})");
        while (sd_bus_message_enter_container(call, 'r', "sa{sv}") > 0) {
            const char* id = nullptr;
            sd_bus_message_read(call, "s", &id);
            // The text belongs to the message, so the id is copied for use after the parsing.
            ids.emplace_back(id);
            sd_bus_message_enter_container(call, 'a', "{sv}");
            while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
                const char* key = nullptr;
                sd_bus_message_read(call, "s", &key);
                if (std::string_view(key) == "preferred_trigger") {
                    const char* trigger = nullptr;
                    sd_bus_message_read(call, "v", "s", &trigger);
                    // Triggers add up over all BindShortcuts calls to this portal and are not
                    // cleared between them.
                    self->triggers_.emplace_back(trigger);
                } else {
                    sd_bus_message_skip(call, "v");
                }
                sd_bus_message_exit_container(call);
            }
            // The first exit leaves the shortcut's options, the second the shortcut itself; only
            // then can the loop enter the next one.
            sd_bus_message_exit_container(call);
            sd_bus_message_exit_container(call);
        }
        sd_bus_message_exit_container(call);
        const char* parent = nullptr;
        sd_bus_message_read(call, "s", &parent);
        const std::string request = requestOf(call, "handle_token");
        sd_bus_reply_method_return(call, "o", request.c_str());
        sd_bus_message* response = nullptr;
        // The signal is put together step by step because the number of shortcuts is known only at
        // run time, while sd_bus_emit_signal() takes a list of arguments fixed in the code.
        sd_bus_message_new_signal(self->connection_.bus(), &response, request.c_str(),
                                  "org.freedesktop.portal.Request", "Response");
        sd_bus_message_append(response, "u", self->bindCode.load());
        sd_bus_message_open_container(response, 'a', "{sv}");
        // The nesting is a dictionary, its one entry, a variant and the array of shortcuts inside
        // it. The four closes after the loop undo these from the inside out.
        sd_bus_message_open_container(response, 'e', "sv");
        sd_bus_message_append(response, "s", "shortcuts");
        sd_bus_message_open_container(response, 'v', "a(sa{sv})");
        sd_bus_message_open_container(response, 'a', "(sa{sv})");
        for (const std::string& id : ids) {
            // A refused shortcut is simply left out while the code stays 0, so the client can
            // learn of the refusal only by comparing the list with what it asked for.
            if (id != self->refusedId) {
                sd_bus_message_append(response, "(sa{sv})", id.c_str(), 1, "trigger_description",
                                      "s", "Ctrl+Alt");
            }
        }
        sd_bus_message_close_container(response);
        sd_bus_message_close_container(response);
        sd_bus_message_close_container(response);
        sd_bus_message_close_container(response);
        // Sending takes its own reference to the message, so the one held here is dropped right
        // after, whether or not the send worked.
        const int sent = sd_bus_send(self->connection_.bus(), response, nullptr);
        sd_bus_message_unref(response);
        return sent;
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("version", "u", &FakeShortcutsPortal::version, 0,
                        SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("CreateSession", "a{sv}", "o", &FakeShortcutsPortal::createSession,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("BindShortcuts", "oa(sa{sv})sa{sv}", "o", &FakeShortcutsPortal::bindShortcuts,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    std::vector<std::string> triggers_;
    // Declared last, so requests are no longer served from here by the time triggers_ and the
    // codes are destroyed.
    testing::FakePortalConnection connection_;
};

class PortalShortcutTapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        portal = std::make_unique<FakeShortcutsPortal>(bus.address());
    }
    // Connects a tap and installs handlers that record into the fixture. The checks are EXPECT
    // because an ASSERT cannot be used in a function that returns a value; a failed connect
    // therefore returns null, which the tests must assert on.
    std::shared_ptr<gnome::PortalShortcutTap> connect() {
        std::string why;
        auto connected = gnome::PortalShortcutTap::connect(loop, why);
        EXPECT_TRUE(connected) << why;
        if (connected) {
            KeyboardTapHandlers handlers;
            handlers.onKeyEvent = [this](const KeyEvent& event) {
                events.push_back(event);
                return true;
            };
            handlers.onStrokeUnavailable = [this](const KeyStroke& stroke) {
                unavailable.push_back(stroke);
            };
            // The handlers go in before any strokes are published, so no report of a refused
            // stroke can be missed.
            connected->install(std::move(handlers));
        }
        return connected;
    }
    void publish(gnome::PortalShortcutTap& tap, std::vector<KeyStroke> strokes) {
        SwallowableStrokes published;
        published.firstStrokes = std::make_shared<const std::vector<KeyStroke>>(std::move(strokes));
        tap.publishSwallowableStrokes(published);
    }
    // The portal's answers reach the tap through the run loop, so a test has to drive the loop
    // until the condition holds and cannot just wait.
    bool pollUntil(const std::function<bool()>& done) {
        return testing::pollKwinUntil(loop, driver, done);
    }

    testing::PrivateBus bus;
    std::unique_ptr<FakeShortcutsPortal> portal;
    ManualClock clock;
    // The loop refers to the clock and the driver to both, so the order of these three matters.
    // Each test's tap is a local and is gone before any of them.
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::vector<KeyEvent> events;
    std::vector<KeyStroke> unavailable;
};

TEST_F(PortalShortcutTapTest, AGrantedChordsActivationArrivesAsAPressAndARefusedOneIsReported) {
    portal->refusedId = "orvex-35-786432";  // kLater
    auto tap = connect();
    ASSERT_TRUE(tap);
    publish(*tap, {kChord, kLater});
    // The binding is answered only after publish() has returned, so the result must be polled for.
    ASSERT_TRUE(pollUntil([&] { return !tap->registeredStrokes().empty(); }));
    EXPECT_EQ(tap->registeredStrokes(),
              (std::set<std::pair<int64_t, uint64_t>>{{kChord.keyCode, kChord.modifiers}}));
    // Checked without polling again: the refusal has to be reported by the time the granted chord
    // counts as registered.
    EXPECT_EQ(unavailable, std::vector<KeyStroke>{kLater});
    EXPECT_EQ(tap->whyStrokeUnavailable(kLater),
              "the desktop's GlobalShortcuts portal did not bind it");
    // Both chords are asked for, the refused one too. Control becomes CTRL, Option becomes ALT,
    // and the order of the shortcuts does not matter.
    EXPECT_THAT(portal->triggersAsked(),
                ::testing::UnorderedElementsAre("CTRL+ALT+k", "CTRL+ALT+p"));

    // One Activated signal has to yield both a key down and a key up.
    portal->activate("orvex-40-786432");
    ASSERT_TRUE(pollUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<KeyEvent>{{KeyEventType::keyDown, KeyCodes::k, kControlOption},
                                             {KeyEventType::keyUp, KeyCodes::k, kControlOption}}));
    // A shortcut the portal did not bind fires nothing.
    events.clear();
    // The unbound shortcut is sent first and a bound one after it, because silence alone gives
    // nothing to poll for.
    portal->activate("orvex-35-786432");
    portal->activate("orvex-40-786432");
    ASSERT_TRUE(pollUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(PortalShortcutTapTest, ACancelledOrDeniedBindingReportsEveryChordOnceSayingWhich) {
    for (const auto& [code, says] : {std::pair<uint32_t, const char*>{1, "cancelled"},
                                     std::pair<uint32_t, const char*>{2, "denied"}}) {
        SCOPED_TRACE(code);
        portal->bindCode = code;
        // The fixture's list outlives the round, so the report from the cancelled round must not
        // satisfy the poll of the denied one.
        unavailable.clear();
        auto tap = connect();
        ASSERT_TRUE(tap);
        publish(*tap, {kChord});
        ASSERT_TRUE(pollUntil([&] { return !unavailable.empty(); }));
        EXPECT_EQ(unavailable, std::vector<KeyStroke>{kChord});
        EXPECT_TRUE(tap->registeredStrokes().empty());
        EXPECT_THAT(tap->whyStrokeUnavailable(kChord).value_or(""), HasSubstr(says));
    }
}

TEST_F(PortalShortcutTapTest, ACancelledOrDeniedSessionLeavesTheCustomShortcutsToBeUsed) {
    for (const auto& [code, says] : {std::pair<uint32_t, const char*>{1, "cancelled"},
                                     std::pair<uint32_t, const char*>{2, "denied"}}) {
        SCOPED_TRACE(code);
        portal->sessionCode = code;
        std::string why;
        // Called directly, since the fixture's connect() counts a refusal as a failure. With no
        // session there is no tap at all, and the reason is all the caller gets.
        EXPECT_FALSE(gnome::PortalShortcutTap::connect(loop, why));
        EXPECT_THAT(why, HasSubstr(says));
    }
}

TEST(PortalShortcutTapAbsentTest, WithoutTheGlobalShortcutsPortalConnectSaysSo) {
    // A bus without the fake portal, so nothing on it offers the interface.
    testing::PrivateBus bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ManualClock clock;
    RunLoop loop{clock};
    std::string why;
    EXPECT_FALSE(gnome::PortalShortcutTap::connect(loop, why));
    EXPECT_THAT(why, HasSubstr("has no GlobalShortcuts"));
}

}  // namespace
}  // namespace orvex
