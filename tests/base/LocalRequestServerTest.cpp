#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "base/LocalRequestServer.h"
#include "base/LoopDriver.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

int connectTo(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// What the client end holds now: "open" while the server keeps the connection and has sent
// nothing, else everything the server sent before it closed the connection.
std::string peek(int fd) {
    std::string bytes;
    char buffer[256];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count < 0) {
            return bytes.empty() ? "open" : bytes + "<still open>";
        }
        if (count == 0) {
            return bytes + "<closed>";
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// A server on a loop of the manual clock, with its socket in a temporary home.
class LocalRequestServerTest : public ::testing::Test {
  protected:
    LocalRequestServer::Options options() {
        LocalRequestServer::Options options;
        options.socket = home / "sockets" / "test.sock";
        return options;
    }

    testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
};

// Served on the loop, the request deadline is a timer of the loop's clock: a silent client is
// dropped exactly when the manual clock reaches its deadline, and a request in time is answered.
TEST_F(LocalRequestServerTest, DeadlinesFollowTheLoopsClock) {
    LocalRequestServer::Options options = this->options();
    options.requestDeadline = 5000ms;
    options.onRequest = [](LocalRequest request, LocalRequestServer::Reply reply) {
        reply("answer " + request.line);
    };
    LocalRequestServer server(loop, std::move(options));
    server.start();

    const int silent = connectTo(home / "sockets" / "test.sock");
    loop.pollDescriptors(5s);  // the accept; the bound only matters if the kernel never reports
    driver.advance(4999ms);
    EXPECT_EQ(peek(silent), "open");
    driver.advance(1ms);
    EXPECT_EQ(peek(silent), "<closed>");

    const int prompt = connectTo(home / "sockets" / "test.sock");
    ASSERT_EQ(::send(prompt, "ping\n", 5, MSG_NOSIGNAL), 5);
    // Accept, then read the request; the answer is posted to the loop and written there.
    std::string seen;
    while ((seen = peek(prompt)) == "open" && loop.pollDescriptors(5s) > 0) {
        driver.runUntilIdle();
    }
    EXPECT_EQ(seen, "answer ping<closed>");
    ::close(silent);
    ::close(prompt);
}

// An answer far longer than the socket holds goes out as the client takes it: the deadline
// counts from the last part the client took, so an answer read steadily is never cut short,
// however long it takes in all, while a client that stops reading is dropped.
TEST_F(LocalRequestServerTest, ALongAnswerReachesAClientThatKeepsReadingIt) {
    LocalRequestServer::Options options = this->options();
    options.replyDeadline = 5000ms;
    const std::string answer(8 << 20, 'a');
    options.onRequest = [&answer](LocalRequest, LocalRequestServer::Reply reply) { reply(answer); };
    LocalRequestServer server(loop, std::move(options));
    server.start();

    // Reads what has arrived; false once the server has closed the connection.
    const auto take = [](int fd, std::string& received) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t count = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (count == 0) {
                return false;
            }
            if (count < 0) {
                return true;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
    };
    const auto serve = [&] {
        loop.pollDescriptors(1s);
        driver.runUntilIdle();
    };

    const int reader = connectTo(home / "sockets" / "test.sock");
    const int stalled = connectTo(home / "sockets" / "test.sock");
    ASSERT_EQ(::send(reader, "long\n", 5, MSG_NOSIGNAL), 5);
    ASSERT_EQ(::send(stalled, "long\n", 5, MSG_NOSIGNAL), 5);
    std::string received;
    std::string stalledReceived;
    while (received.empty() || stalledReceived.empty()) {
        serve();
        take(reader, received);
        take(stalled, stalledReceived);
    }
    // Three seconds between reads, so that the whole answer takes many times the deadline.
    for (bool open = true; open;) {
        driver.advance(3000ms);
        open = take(reader, received);
        serve();
    }
    EXPECT_EQ(received.size(), answer.size());
    EXPECT_TRUE(received == answer);
    EXPECT_LT(stalledReceived.size(), answer.size());
    EXPECT_FALSE(take(stalled, stalledReceived));
    EXPECT_LT(stalledReceived.size(), answer.size());
    ::close(reader);
    ::close(stalled);
}

}  // namespace
}  // namespace orvex
