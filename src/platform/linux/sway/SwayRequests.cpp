/*
 * Serialises requests over one connection that is opened on first use. The lock is held from
 * opening to reply, so callers on other threads wait for the whole exchange.
 */
#include "platform/linux/sway/SwayRequests.h"

#include <nlohmann/json.hpp>

#include "platform/linux/sway/SwayIpcConnection.h"

namespace orvex::sway {

SwayRequests::SwayRequests(std::string socketPath) : socketPath_(std::move(socketPath)) {}

SwayRequests::~SwayRequests() = default;

std::string SwayRequests::request(SwayMessageType type, std::string_view payload) {
    std::lock_guard lock(mutex_);
    if (!connection_) {
        connection_ = std::make_unique<SwayIpcConnection>(socketPath_);
    }
    try {
        return connection_->request(type, payload);
    } catch (const SwayIpcError&) {
        // The failed request is not retried, since the error goes on to the caller; dropping the
        // connection makes the next request open a fresh one.
        connection_.reset();
        throw;
    }
}

bool SwayRequests::run(const std::string& commands) {
    const auto results =
        nlohmann::json::parse(request(SwayMessageType::runCommand, commands), nullptr, false);
    if (!results.is_array() || results.empty()) {
        return false;
    }
    for (const auto& result : results) {
        if (!result.is_object() || !result.value("success", false)) {
            return false;
        }
    }
    return true;
}

}  // namespace orvex::sway
