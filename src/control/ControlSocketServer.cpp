#include "control/ControlSocketServer.h"

#include <sys/stat.h>

#include "base/OwnerOnlySocket.h"
#include "control/ControlSocketClient.h"

namespace orvex {
namespace {

// Removes a socket file left behind by a daemon that died; refuses when a daemon still answers
// there or when the path holds something other than a socket.
void clearStaleSocket(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (!S_ISSOCK(info.st_mode)) {
        throw ControlSocketError(path.string() + " exists and is not a socket");
    }
    if (ControlSocketClient::isListening(path)) {
        throw ControlSocketError("another orvexd already listens on " + path.string());
    }
    ::unlink(path.c_str());
}

}  // namespace

ControlSocketServer::ControlSocketServer(RunLoop& loop, std::filesystem::path path,
                                         Responder responder)
    : loop_(loop), path_(std::move(path)) {
    if (responder) {
        responder_ = [responder = std::move(responder)](std::string_view line, Reply reply) {
            reply(responder(line));
        };
    }
}

ControlSocketServer::ControlSocketServer(RunLoop& loop, std::filesystem::path path,
                                         AsyncResponder responder)
    : loop_(loop), path_(std::move(path)), responder_(std::move(responder)) {}

ControlSocketServer::~ControlSocketServer() {
    stop();
}

void ControlSocketServer::start() {
    if (isListening()) {
        return;
    }
    LocalRequestServer::Options options;
    options.socket = path_;
    options.maxRequestBytes = kMaxRequestLength;
    options.requestDeadline = kRequestTimeout;
    options.replyDeadline = kRequestTimeout;
    options.onRejectedPeer = [] { return std::string(kPermissionDenied) + "\n"; };
    options.onRequest = [this](LocalRequest request, LocalRequestServer::Reply reply) {
        answer(std::move(request), reply);
    };
    auto server = std::make_unique<LocalRequestServer>(loop_, std::move(options));
    try {
        prepareOwnerOnlyFolder(path_.parent_path());
        clearStaleSocket(path_);
        server->start();
    } catch (const OwnerOnlySocketError& error) {
        throw ControlSocketError(error.what());
    }
    server_ = std::move(server);
}

void ControlSocketServer::stop() {
    if (server_) {
        server_->stop();
        server_.reset();
    }
}

void ControlSocketServer::answer(LocalRequest request, const LocalRequestServer::Reply& reply) {
    if (request.tooLong) {
        reply(std::string(kTooLong) + "\n");
        return;
    }
    if (!responder_) {
        reply(std::string(kInternalError) + "\n");
        return;
    }
    const auto respond = [responder = responder_, reply](std::string_view line) {
        try {
            responder(line, [reply](std::string answer) { reply(answer + "\n"); });
        } catch (const std::exception&) {
            // The server's Reply sends only once: when the responder already answered, this
            // does nothing.
            reply(std::string(kInternalError) + "\n");
        }
    };
    if (longRequests_ != nullptr && request.line.size() > kLongRequestLength) {
        longRequests_->post([respond, line = std::make_shared<const std::string>(
                                          std::move(request.line))] { respond(*line); });
        return;
    }
    respond(request.line);
}

}  // namespace orvex
