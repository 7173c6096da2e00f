#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvex {

// The requests of the daemon's control socket. One request line per connection, answered with one
// line:
//
//   url <link>       hands an "orvex://" link to the link handler
//                    -> "ok", or "error: not an orvex:// link"
//   anything else    -> "error: unknown request"
//
// The socket itself answers "error: request too long" and "error: permission denied"
// (ControlSocketServer).
//
// The answer "ok" means the daemon took the link, not that it ran anything: the link handler
// decides on its own, asking the user first when the link carries no valid run token.
//
// Threads: answer() runs on the control socket's thread; `onURL` is called there too, so the
// host hands the link on to the main loop.
class ControlRequestHandler {
  public:
    static constexpr std::string_view kOk = "ok";
    static constexpr std::string_view kNotALink = "error: not an orvex:// link";
    static constexpr std::string_view kUnknownRequest = "error: unknown request";

    explicit ControlRequestHandler(std::function<void(const std::string& url)> onURL)
        : onURL_(std::move(onURL)) {}

    std::string answer(std::string_view line) const;

    // The request line that asks for `url`.
    static std::string urlRequest(std::string_view url) { return "url " + std::string(url); }

  private:
    std::function<void(const std::string& url)> onURL_;
};

}  // namespace orvex
