#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/RunLoop.h"
#include "support/LoopWait.h"

namespace orvex::testing {

// A free TCP port on 127.0.0.1 at the time of asking.
inline uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A raw HTTP client of the webhook listener, for a test thread that also drives the listener's
// loop: it sends bytes as the test says (in pieces, slowly, too many) and reads the answer while
// the loop runs.
class WebhookClient {
  public:
    explicit WebhookClient(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
        }
    }
    ~WebhookClient() { ::close(fd_); }
    WebhookClient(const WebhookClient&) = delete;
    WebhookClient& operator=(const WebhookClient&) = delete;

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (count <= 0) {
                throw std::runtime_error("send failed");
            }
            bytes.remove_prefix(static_cast<size_t>(count));
        }
    }

    // Runs the loop until the listener has answered and closed, and returns what it sent.
    std::string answer(RunLoop& loop) {
        std::string received;
        bool closed = false;
        runLoopUntil(loop, [&] {
            pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
            while (::poll(&ready, 1, 0) > 0) {
                char buffer[4096];
                const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
                if (count <= 0) {
                    closed = true;
                    return true;
                }
                received.append(buffer, static_cast<size_t>(count));
            }
            return false;
        });
        return closed ? received : received + "<still open>";
    }

    // Whether the listener has written or closed anything yet (without reading it).
    bool heardBack() const {
        pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
        return ::poll(&ready, 1, 0) > 0;
    }

    // Reads until the peer closes, blocking: for a listener that another process serves.
    std::string readToEnd() {
        std::string received;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<size_t>(count));
        }
        return received;
    }

  private:
    int fd_;
};

// Sends `request` to a listener served by another process and reads its whole answer.
inline std::string postAndRead(uint16_t port, std::string_view request) {
    WebhookClient client(port);
    client.send(request);
    return client.readToEnd();
}

// A request to the webhook with the token in the Authorization header.
inline std::string webhookPost(std::string_view token, std::string_view body) {
    return "POST /webhook HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           std::string(token) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + std::string(body);
}

}  // namespace orvex::testing
