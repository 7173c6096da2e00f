#pragma once

#include <functional>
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
//   stop <name>      stops the runs of the shortcut with that name, ignoring case -> "ok"
//   anything else    -> "error: unknown request"
//
// The socket itself answers "error: request too long" and "error: permission denied"
// (ControlSocketServer).
//
// The answer "ok" means the daemon took the link, not that it ran anything: the link handler
// decides on its own, asking the user first when the link carries no valid run token.
//
// A stop request needs no run token: only this user can reach the socket. Like a link, "ok" means
// the daemon took the request; the engine logs a name that matches no shortcut.
//
// Threads: answer() runs on the control socket's thread; `onURL` and `onStop` are called there
// too, so the host hands the request on to the main loop.
class ControlRequestHandler {
  public:
    static constexpr std::string_view kOk = "ok";
    static constexpr std::string_view kNotALink = "error: not an orvex:// link";
    static constexpr std::string_view kUnknownRequest = "error: unknown request";

    // `onStop` receives the shortcut name, or nothing for every run.
    using StopHandler = std::function<void(const std::optional<std::string>& shortcutName)>;

    explicit ControlRequestHandler(std::function<void(const std::string& url)> onURL,
                                   StopHandler onStop = {})
        : onURL_(std::move(onURL)), onStop_(std::move(onStop)) {}

    std::string answer(std::string_view line) const;

    // The request line that asks for `url`.
    static std::string urlRequest(std::string_view url) { return "url " + std::string(url); }
    // The request line that stops the runs of `shortcutName`, or every run.
    static std::string stopRequest(const std::optional<std::string>& shortcutName) {
        return shortcutName ? "stop " + *shortcutName : "stop";
    }

  private:
    std::function<void(const std::string& url)> onURL_;
    StopHandler onStop_;
};

}  // namespace orvex
