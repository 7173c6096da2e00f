#include <gtest/gtest.h>

#include "triggers/TriggerRuntime.h"

namespace orvex {
namespace {

TEST(TriggerRuntimeTest, UsbAndCalendarAreNotWiredAndSayWhy) {
    struct Case {
        TriggerKind kind;
        bool wired;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {TriggerKind::hotkey, true, std::nullopt},
        {TriggerKind::date, true, std::nullopt},
        {TriggerKind::application, true, std::nullopt},
        {TriggerKind::system, true, std::nullopt},
        {TriggerKind::context, true, std::nullopt},
        {TriggerKind::network, true, std::nullopt},
        {TriggerKind::usb, false, "USB device triggers are not yet supported in Orvex Pro 2.0."},
        {TriggerKind::calendar, false, "Calendar triggers are not yet supported in Orvex Pro 2.0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(triggerKindName(c.kind)));
        EXPECT_EQ(TriggerRuntime::isWired(c.kind), c.wired);
        EXPECT_EQ(TriggerRuntime::unavailableReason(c.kind), c.reason);
    }
    EXPECT_TRUE(TriggerRuntime::isWired(TriggerType{HotkeyTrigger{}}));
    EXPECT_EQ(TriggerRuntime::unavailableReason(TriggerType{UsbTrigger{}}),
              "USB device triggers are not yet supported in Orvex Pro 2.0.");
}

}  // namespace
}  // namespace orvex
