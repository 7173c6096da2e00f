#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// The requests of the daemon's control socket. One request line per connection, answered with one
// line:
//
//   url <link>       hands an "orvex://" link to the link handler
//                    -> "ok", or "error: not an orvex:// link"
//   stop             stops every shortcut run in flight (the engine goes on) -> "ok"
//   stop <name>      stops the runs of the shortcut with that name, ignoring case -> "ok", or
//                    "error: no such shortcut \"<name>\"" when neither the document nor a run
//                    in flight has a shortcut of that name
//   {"v":1,"request":NAME,...}
//                    a versioned request, answered with one line of JSON: {"v":1,"ok":true,...}
//                    or {"v":1,"ok":false,"error":TEXT}; the host's `onRequest` answers the
//                    requests it knows (EngineControlRequests)
//   anything else    -> "error: unknown request"
//
// The socket itself answers "error: request too long" and "error: permission denied"
// (ControlSocketServer).
//
// The answer "ok" means the daemon took the link, not that it ran anything: the link handler
// decides on its own, asking the user first when the link carries no valid run token. The
// versioned "url" request (EngineControlRequests) answers what the link did instead; `orvex url`
// uses it, and the one-line form stays for clients that speak only that.
//
// A stop request needs no run token: only this user can reach the socket. Its "ok" means the
// runs were told to stop; each then ends at its next step.
//
// Threads: answer() runs on the control socket's thread; `onURL`, `onStop` and `onRequest` are
// called there too, so the host hands the request on to the main loop.
class ControlRequestHandler {
  public:
    static constexpr std::string_view kOk = "ok";
    static constexpr std::string_view kNotALink = "error: not an orvex:// link";
    static constexpr std::string_view kUnknownRequest = "error: unknown request";

    static constexpr int kProtocolVersion = 1;
    using Reply = std::function<void(std::string answer)>;
    // `onStop` receives the shortcut name, or nothing for every run, and answers through
    // `reply`, once, from any thread: kOk, or noSuchShortcut(name).
    using StopHandler =
        std::function<void(const std::optional<std::string>& shortcutName, Reply reply)>;
    // Gets a versioned request, already checked to be an object of this version with a string
    // "request", and answers it through `reply`, once, from any thread.
    using RequestHandler = std::function<void(const nlohmann::json& request, Reply reply)>;

    explicit ControlRequestHandler(std::function<void(const std::string& url)> onURL,
                                   StopHandler onStop = {}, RequestHandler onRequest = {})
        : onURL_(std::move(onURL)), onStop_(std::move(onStop)), onRequest_(std::move(onRequest)) {}

    // Answers the one-word requests, for handlers that answer before they return.
    std::string answer(std::string_view line) const;
    // Answers any request: the one-word ones at once, versioned ones through `onRequest`.
    void answer(std::string_view line, const Reply& reply) const;

    // The answer line to a versioned request: `fields` with "v" and "ok" added.
    static std::string success(nlohmann::json fields = nlohmann::json::object());
    static std::string failure(std::string_view error);
    // The answer to a stop request whose name no shortcut has.
    static std::string noSuchShortcut(std::string_view name) {
        return "error: no such shortcut \"" + std::string(name) + "\"";
    }

    // The request line that stops the runs of `shortcutName`, or every run.
    static std::string stopRequest(const std::optional<std::string>& shortcutName) {
        return shortcutName ? "stop " + *shortcutName : "stop";
    }

  private:
    void answerOneLine(std::string_view line, const Reply& reply) const;

    std::function<void(const std::string& url)> onURL_;
    StopHandler onStop_;
    RequestHandler onRequest_;
};

}  // namespace orvex
