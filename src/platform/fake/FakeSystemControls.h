#pragma once

#include <memory>

#include "platform/FileManager.h"
#include "platform/NetworkControl.h"
#include "platform/PrintService.h"
#include "platform/SoundOutput.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

// The file manager, sound output, print queue and network manager of the simulated desktop. Each
// request is recorded as a session request in the desktop's journal: "fileManagerShown",
// "volumeSet", "muteSet", "printed", "wifiPowerSet", "wifiJoined" (never with the password).
// The sound output has one device, "Built-in Speakers", at half volume, whose level and mute
// follow what was set; print jobs are numbered from 1.
std::shared_ptr<FileManager> makeFakeFileManager(std::shared_ptr<FakeDesktop> desktop);
std::shared_ptr<SoundOutput> makeFakeSoundOutput(std::shared_ptr<FakeDesktop> desktop);
std::shared_ptr<PrintService> makeFakePrintService(std::shared_ptr<FakeDesktop> desktop);
std::shared_ptr<NetworkControl> makeFakeNetworkControl(std::shared_ptr<FakeDesktop> desktop);

}  // namespace orvex::fake
