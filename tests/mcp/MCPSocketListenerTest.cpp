#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mcp/bridge/MCPSocketListener.h"
#include "support/LoopThread.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

// A client end of the listener's socket, with a safety limit on reads only: every answer the
// tests wait for is due at once or at a short deadline.
class Client {
  public:
    explicit Client(const std::filesystem::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        timeval limit{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~Client() { ::close(fd_); }

    bool connected() const { return connected_; }
    void send(std::string_view bytes) const {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything until the listener closes; a reset or a time-out shows as "<error>".
    std::string answer() const {
        std::string bytes;
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (count == 0) {
                return bytes;
            }
            if (count < 0) {
                return bytes + "<error>";
            }
            bytes.append(chunk, static_cast<std::size_t>(count));
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// A listener whose handler holds every request until the test opens the gate, so that the
// test decides how many requests are in hand.
class MCPSocketListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MCPSocketListener::Options options;
        options.endpoint = MCPBridgePaths::endpoint(home.paths().supportFolder());
        options.component = "ListenerTest";
        options.queueLabel = "listener-test";
        options.socketTimeout = std::chrono::milliseconds(300);
        options.maxRequestBytes = 64;
        options.busyAnswer = [](std::size_t pending, const LocalRequest& request) {
            return "busy " + std::to_string(pending) + " " + request.line;
        };
        options.handle = [this](const LocalRequest& request) {
            std::unique_lock lock(mutex);
            gateChanged.wait(lock, [this] { return open; });
            return request.tooLong ? std::string("too long") : "answer " + request.line;
        };
        listener = std::make_unique<MCPSocketListener>(loopThread.loop(), std::move(options));
        ASSERT_TRUE(listener->start());
    }

    void TearDown() override {
        openGate();
        listener.reset();
    }

    void openGate() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        gateChanged.notify_all();
    }

    // The listener takes requests on the loop's thread; wait (boundedly) until it holds `count`.
    bool waitForPending(std::size_t count) const {
        for (int attempt = 0; attempt < 20000; ++attempt) {
            if (listener->pendingCount() == count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    std::filesystem::path socket() const {
        return MCPBridgePaths::endpoint(home.paths().supportFolder()).socket;
    }

    testing::LoopThread loopThread;
    testing::TemporaryHome home;
    std::mutex mutex;
    std::condition_variable gateChanged;
    bool open = false;
    std::unique_ptr<MCPSocketListener> listener;
};

TEST_F(MCPSocketListenerTest, OnlyCompleteRequestsCountAndTheBusyAnswerIsDelivered) {
    // Probes and silent clients take no slot.
    { Client probe(socket()); }
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(std::make_unique<Client>(socket()));
    }
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Client>(socket()));
        held.back()->send("request " + std::to_string(i) + "\n");
    }
    ASSERT_TRUE(waitForPending(4));

    // The fifth is read before it is refused, and sends more after its line: the refusal
    // arrives whole instead of a reset.
    Client fifth(socket());
    fifth.send("request 4\ntrailing bytes");
    EXPECT_EQ(fifth.answer(), "busy 4 request 4");

    openGate();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(held[i]->answer(), "answer request " + std::to_string(i));
    }
}

TEST_F(MCPSocketListenerTest, ASlowClientDelaysNobodyAndIsDroppedAtItsDeadline) {
    openGate();
    Client slow(socket());
    slow.send("half a req");
    Client prompt(socket());
    prompt.send("quick\n");
    EXPECT_EQ(prompt.answer(), "answer quick");
    EXPECT_EQ(slow.answer(), "");
}

TEST_F(MCPSocketListenerTest, RequestsAreLimitedToTheirBytesBeforeTheLineFeed) {
    openGate();
    const std::string fits(64, 'x');
    Client first(socket());
    first.send(fits + "\n");
    EXPECT_EQ(first.answer(), "answer " + fits);
    Client second(socket());
    second.send(fits + "y\n");
    EXPECT_EQ(second.answer(), "too long");
}

}  // namespace
}  // namespace orvex::mcp
