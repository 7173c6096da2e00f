#pragma once

#include <string>
#include <string_view>

#include "model/EntityID.h"

namespace orvex {

// What asked the engine for a run, for hosts that show runs as they happen: a launcher that
// fired (named, so that a reader need not look it up), a run request (a palette button, the
// control socket, an agent), or a link.
struct RunOrigin {
    enum class Kind { launcher, request, link };

    Kind kind = Kind::request;
    EntityID launcherID = 0;
    std::string launcherName{};

    static RunOrigin fromLauncher(EntityID id, std::string name) {
        return {Kind::launcher, id, std::move(name)};
    }
};

constexpr std::string_view toString(RunOrigin::Kind kind) {
    switch (kind) {
        case RunOrigin::Kind::launcher:
            return "launcher";
        case RunOrigin::Kind::request:
            return "request";
        case RunOrigin::Kind::link:
            return "link";
    }
    return "request";
}

}  // namespace orvex
