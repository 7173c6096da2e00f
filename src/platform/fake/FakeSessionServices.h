#pragma once

#include <memory>

#include "platform/Notifier.h"
#include "platform/SoundPlayer.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

// Notifications and sounds of the simulated desktop: they only record what they were asked, as a
// session request in the desktop's journal ("notificationPosted", "soundPlayed").
std::shared_ptr<Notifier> makeFakeNotifier(std::shared_ptr<FakeDesktop> desktop);
std::shared_ptr<SoundPlayer> makeFakeSoundPlayer(std::shared_ptr<FakeDesktop> desktop);

}  // namespace orvex::fake
