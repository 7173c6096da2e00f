#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "triggers/LoopbackHttpServer.h"

namespace orvex::testing {

// A Telegram Bot API on 127.0.0.1 that keeps updates as the real one does: getUpdates answers
// the updates it still holds (at most 100, oldest first) and forgets those below the poll's
// offset, so an update comes again until a later poll confirms it. sendMessage answers ok, or
// is held unanswered while `holdReplies` is set. The server's one thread answers every request.
class FakeBotAPI {
  public:
    FakeBotAPI() {
        server.setResponder([this](const LoopbackHttpServer::Request& request) {
            if (request.target.find("/getUpdates") != std::string::npos) {
                lastPollOffset = offsetOf(request.target);
                return LoopbackHttpServer::Answer{.body = updatesFrom(lastPollOffset)};
            }
            ++replyCount;
            if (replyDelay.load() > std::chrono::milliseconds::zero()) {
                std::this_thread::sleep_for(replyDelay.load());
            }
            return LoopbackHttpServer::Answer{.body = R"({"ok":true,"result":{}})",
                                              .hold = holdReplies.load()};
        });
    }

    // Adds updates given as JSON text of an array of update objects.
    void addUpdates(const std::string& updates) {
        std::lock_guard lock(mutex_);
        for (const nlohmann::json& update : nlohmann::json::parse(updates)) {
            pending_.push_back(update);
        }
    }

    // A text message from a chat.
    static nlohmann::json message(int64_t updateID, int64_t chat, const std::string& text) {
        return {{"update_id", updateID}, {"message", {{"text", text}, {"chat", {{"id", chat}}}}}};
    }
    void add(const nlohmann::json& update) {
        std::lock_guard lock(mutex_);
        pending_.push_back(update);
    }

    std::vector<LoopbackHttpServer::Request> requestsTo(const std::string& method) const {
        std::vector<LoopbackHttpServer::Request> found;
        for (const auto& request : server.requests()) {
            if (request.target.find(method) != std::string::npos) {
                found.push_back(request);
            }
        }
        return found;
    }

    std::string url() const { return server.url(""); }

    std::atomic<bool> holdReplies{false};
    // How long each sendMessage takes, one after the other, as a busy or distant server.
    std::atomic<std::chrono::milliseconds> replyDelay{std::chrono::milliseconds::zero()};
    // The most updates one answer brings (the real server's limit is 100).
    std::atomic<size_t> maxPerAnswer{100};
    // Read without copying the requests, for a watch that runs often.
    std::atomic<int64_t> lastPollOffset{-1};
    std::atomic<size_t> replyCount{0};

  private:
    static int64_t offsetOf(const std::string& target) {
        const size_t at = target.find("offset=");
        return at == std::string::npos ? 0 : std::stoll(target.substr(at + 7));
    }

    std::string updatesFrom(int64_t offset) {
        std::lock_guard lock(mutex_);
        // An id beyond the signed 64-bit range, or none, is never passed by an offset.
        std::erase_if(pending_, [offset](const nlohmann::json& update) {
            const auto id = update.find("update_id");
            if (id == update.end() || !id->is_number_integer()) {
                return false;
            }
            if (id->is_number_unsigned()) {
                return offset > 0 && id->get<uint64_t>() < static_cast<uint64_t>(offset);
            }
            return id->get<int64_t>() < offset;
        });
        nlohmann::json result = nlohmann::json::array();
        for (const nlohmann::json& update : pending_) {
            if (result.size() == maxPerAnswer.load()) {
                break;
            }
            result.push_back(update);
        }
        return nlohmann::json{{"ok", true}, {"result", result}}.dump();
    }

    std::mutex mutex_;
    std::vector<nlohmann::json> pending_;

  public:
    // Last, so that it stops serving before the updates it serves from go.
    LoopbackHttpServer server;
};

}  // namespace orvex::testing
