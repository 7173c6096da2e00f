/*
 * Lists the sound server's inputs over a connection that lasts for one call. The default input's
 * name is fetched first, because addSource() compares every source with it. Any sound server
 * failure gives nullopt, which callers can tell from an empty list.
 */
#include "platform/linux/sound/PulseInputDevices.h"

#include <pulse/pulseaudio.h>

#include "platform/SoundOutput.h"
#include "platform/linux/sound/PulseConnection.h"

namespace orvex {
namespace {

struct SourceList {
    std::string defaultName;
    std::vector<AudioInputDevice> devices;
};

void addSource(pa_context*, const pa_source_info* info, int eol, void* out) {
    // The list ends with a call that carries no source, and an error is reported the same way.
    if (eol != 0 || info == nullptr) {
        return;
    }
    auto& list = *static_cast<SourceList*>(out);
    const bool isDefault = list.defaultName == info->name;
    // A monitor source records what an output plays, so it is left out unless it is the default
    // input.
    if (info->monitor_of_sink != PA_INVALID_INDEX && !isDefault) {
        return;
    }
    list.devices.push_back(
        {info->name, info->description ? info->description : info->name, isDefault});
}

}  // namespace

std::optional<std::vector<AudioInputDevice>> pulseInputDevices(
    const std::optional<std::string>& server) {
    try {
        PulseConnection connection(server, "The audio inputs cannot be listed");
        SourceList list;
        list.defaultName = connection.defaults().source;
        connection.wait(pa_context_get_source_info_list(connection.context(), &addSource, &list));
        return list.devices;
    } catch (const SoundOutputError&) {
        return std::nullopt;
    }
}

}  // namespace orvex
