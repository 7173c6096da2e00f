#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/LocalRequestServer.h"
#include "base/Paths.h"
#include "base/RunLoop.h"

namespace orvex {

// The control socket could not be set up or reached; the message says where and why.
class ControlSocketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The daemon's local control socket: a Unix stream socket in the support folder that only the
// user running the daemon can reach (folder 0700, socket 0600, and every peer's user checked
// with SO_PEERCRED). Each connection carries one request line and gets one answer line; the
// responder decides the answer (ControlRequestHandler).
//
// Threads: start() and stop() on the owner's thread (the daemon's main thread). Connections are
// served together on the main loop, which is also where the responder runs, so the responder
// must answer at once. A request that waits for other work takes an AsyncResponder, which
// hands its Reply on and calls it later, from any thread, once. A request that carries a file
// (longer than kLongRequestLength) goes to the responder on the executor given to
// answerLongRequestsOn(), when there is one, so that taking in a file's worth of JSON never
// holds up the loop; such a responder must then be safe from that executor's threads.
class ControlSocketServer {
  public:
    using Responder = std::function<std::string(std::string_view line)>;
    // Takes the answer line, without its line feed.
    using Reply = std::function<void(std::string answer)>;
    using AsyncResponder = std::function<void(std::string_view line, Reply reply)>;

    static constexpr std::string_view kSocketFileName = "orvexd.sock";
    // A link is short, but files travel as their bytes so that the daemon never opens a path it
    // was sent: a skill package as its text (up to 8 MiB, more once escaped as JSON), an import
    // bundle in Base64 (up to ImportExport::kMaxBundleBytes, a third more once encoded).
    // Anything longer is refused rather than buffered; the peer's user is checked before a byte
    // is read, so only the user's own processes can make the daemon hold this much.
    static constexpr size_t kMaxRequestLength = 96 * 1024 * 1024;
    static constexpr size_t kLongRequestLength = 64 * 1024;
    // A client that has not sent its whole request this long after connecting is dropped.
    static constexpr std::chrono::milliseconds kRequestTimeout{5000};

    static constexpr std::string_view kTooLong = "error: request too long";
    static constexpr std::string_view kPermissionDenied = "error: permission denied";
    static constexpr std::string_view kInternalError = "error: the daemon could not answer";

    // Where the daemon of these paths listens.
    static std::filesystem::path defaultPath(const Paths& paths) {
        return paths.supportFolder() / kSocketFileName;
    }

    ControlSocketServer(RunLoop& loop, std::filesystem::path path, Responder responder);
    ControlSocketServer(RunLoop& loop, std::filesystem::path path, AsyncResponder responder);
    // Stops and removes the socket.
    ~ControlSocketServer();
    ControlSocketServer(const ControlSocketServer&) = delete;
    ControlSocketServer& operator=(const ControlSocketServer&) = delete;

    // Creates the folder and the socket and starts serving. Throws ControlSocketError when the
    // folder is not the user's own, the path is too long, another daemon already listens there,
    // or the socket cannot be made. A socket file left by a daemon that died is replaced.
    void start();
    // Stops serving, waits for the connection in progress and removes the socket file. Safe to
    // call twice.
    void stop();

    // Hands requests longer than kLongRequestLength to the responder on `executor`, which must
    // outlive the server. Before start().
    void answerLongRequestsOn(Executor& executor) { longRequests_ = &executor; }

    const std::filesystem::path& path() const { return path_; }
    bool isListening() const { return server_ && server_->isListening(); }

  private:
    void answer(LocalRequest request, const LocalRequestServer::Reply& reply);

    RunLoop& loop_;
    std::filesystem::path path_;
    AsyncResponder responder_;
    Executor* longRequests_ = nullptr;
    std::unique_ptr<LocalRequestServer> server_;
};

}  // namespace orvex
