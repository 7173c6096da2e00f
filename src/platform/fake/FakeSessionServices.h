#pragma once

#include <memory>

#include "platform/Notifier.h"
#include "platform/SessionControl.h"
#include "platform/SoundPlayer.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

// Notifications, sounds and session control of the simulated desktop: they only record what they
// were asked, as a session request in the desktop's journal ("notificationPosted", "soundPlayed").
std::shared_ptr<Notifier> makeFakeNotifier(std::shared_ptr<FakeDesktop> desktop);
std::shared_ptr<SoundPlayer> makeFakeSoundPlayer(std::shared_ptr<FakeDesktop> desktop);
// Locking, suspending and logging out are recorded as "screenLocked", "suspendRequested" and
// "logOutRequested".
std::shared_ptr<SessionControl> makeFakeSessionControl(std::shared_ptr<FakeDesktop> desktop);

}  // namespace orvex::fake
