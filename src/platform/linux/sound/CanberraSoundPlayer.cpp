/*
 * Plays sounds through one libcanberra context made in create() and shared by all calls. play()
 * maps the request's kind to a file name or a theme event and only starts the sound. A failed
 * start is thrown as SoundPlayerError.
 */
#include "platform/linux/sound/CanberraSoundPlayer.h"

#include <canberra.h>

namespace orvex {

std::shared_ptr<CanberraSoundPlayer> CanberraSoundPlayer::create() {
    std::shared_ptr<CanberraSoundPlayer> player(new CanberraSoundPlayer());
    const int created = ca_context_create(&player->context_);
    if (created != CA_SUCCESS) {
        // The player is returned even without a context; the null pointer makes each play() throw
        // with the reason kept here, and the destructor skip the release.
        player->context_ = nullptr;
        player->unavailableReason_ = std::string("no sound context: ") + ca_strerror(created);
        return player;
    }
    ca_context_change_props(player->context_, CA_PROP_APPLICATION_NAME, "Orvex",
                            CA_PROP_APPLICATION_ID, "orvex", nullptr);
    return player;
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context_) {
        ca_context_destroy(context_);
    }
}

void CanberraSoundPlayer::play(const SoundRequest& request) {
    // The lock guards the id counter as well as the context, so that concurrent calls get
    // different ids.
    std::lock_guard lock(mutex_);
    if (!context_) {
        throw SoundPlayerError("Sounds cannot be played: " + unavailableReason_.value_or(""));
    }
    const uint32_t id = nextId_++;
    int played = CA_SUCCESS;
    switch (request.kind) {
        case SoundRequest::Kind::file:
            played = ca_context_play(context_, id, CA_PROP_MEDIA_FILENAME, request.name.c_str(),
                                     nullptr);
            break;
        case SoundRequest::Kind::themeSound:
            played = ca_context_play(context_, id, CA_PROP_EVENT_ID, request.name.c_str(), nullptr);
            break;
        case SoundRequest::Kind::beep:
            played = ca_context_play(context_, id, CA_PROP_EVENT_ID, "bell", nullptr);
            break;
    }
    if (played != CA_SUCCESS) {
        throw SoundPlayerError("The sound cannot be played: " + std::string(ca_strerror(played)));
    }
}

}  // namespace orvex
