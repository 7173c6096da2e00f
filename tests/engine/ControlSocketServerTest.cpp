#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "base/RequestLineFramer.h"
#include "control/ControlRequestHandler.h"
#include "control/ControlSocketClient.h"
#include "control/ControlSocketServer.h"
#include "support/HeldExecutor.h"
#include "support/LoopThread.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Status = RequestLineFramer::Status;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(RequestLineFramerTest, CutsOneLineAndRefusesOverlongOnes) {
    struct Case {
        std::vector<std::string> chunks;
        bool closed;
        Status status;
        std::string line;
    };
    const Case cases[] = {
        {{"url orvex://start\n"}, false, Status::complete, "url orvex://start"},
        {{"url orv", "ex://st", "art\r\nignored"}, false, Status::complete, "url orvex://start"},
        {{"url orvex://start"}, false, Status::needMore, ""},
        {{"url orvex://start"}, true, Status::complete, "url orvex://start"},
        {{""}, true, Status::needMore, ""},
        // The limit is 20 characters.
        {{"01234567890123456789"}, false, Status::needMore, ""},
        {{"01234567890123456789\n"}, false, Status::complete, "01234567890123456789"},
        {{"0123456789", "01234567890"}, false, Status::tooLong, ""},
        {{"012345678901234567890\n"}, false, Status::tooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.chunks));
        RequestLineFramer framer(20);
        for (const std::string& chunk : c.chunks) {
            framer.append(chunk);
        }
        if (c.closed) {
            framer.finish();
        }
        EXPECT_EQ(framer.status(), c.status);
        if (c.status == Status::complete) {
            EXPECT_EQ(framer.line(), c.line);
        }
    }
}

TEST(ControlRequestHandlerTest, HandsOnOnlyOrvexLinks) {
    std::vector<std::string> links;
    const ControlRequestHandler handler([&links](const std::string& url) { links.push_back(url); });
    EXPECT_EQ(handler.answer("url orvex://run?name=Mail"), "ok");
    EXPECT_EQ(handler.answer("url Orvex://start"), "ok");
    EXPECT_EQ(handler.answer("url https://example.com"), "error: not an orvex:// link");
    EXPECT_EQ(handler.answer("url orvex://run?name=two words"), "error: not an orvex:// link");
    EXPECT_EQ(handler.answer("url "), "error: not an orvex:// link");
    EXPECT_EQ(handler.answer("open orvex://start"), "error: unknown request");
    EXPECT_EQ(handler.answer(""), "error: unknown request");
    EXPECT_THAT(links, ElementsAre("orvex://run?name=Mail", "Orvex://start"));
}

TEST(ControlRequestHandlerTest, StopRequestsNameOneShortcutOrEveryRun) {
    std::vector<std::string> stops;
    const ControlRequestHandler handler([](const std::string&) {},
                                        [&stops](const std::optional<std::string>& name,
                                                 const ControlRequestHandler::Reply& reply) {
                                            stops.push_back(name.value_or("*"));
                                            reply(name == "Nobody"
                                                      ? ControlRequestHandler::noSuchShortcut(*name)
                                                      : std::string(ControlRequestHandler::kOk));
                                        });
    EXPECT_EQ(handler.answer("stop"), "ok");
    EXPECT_EQ(handler.answer("stop Morning mail"), "ok");
    EXPECT_EQ(handler.answer(ControlRequestHandler::stopRequest(std::string("Café"))), "ok");
    EXPECT_EQ(handler.answer("stop Nobody"), "error: no such shortcut \"Nobody\"");
    EXPECT_EQ(handler.answer("stop "), "error: unknown request");
    EXPECT_EQ(handler.answer("stopall"), "error: unknown request");
    EXPECT_THAT(stops, ElementsAre("*", "Morning mail", "Café", "Nobody"));
}

class ControlSocketServerTest : public ::testing::Test {
  protected:
    orvex::testing::LoopThread loopThread;
    orvex::testing::TemporaryHome home;
    std::filesystem::path path = ControlSocketServer::defaultPath(home.paths());
    std::vector<std::string> lines;
    std::mutex linesMutex;

    ControlSocketServer::Responder echo() {
        return [this](std::string_view line) {
            std::lock_guard lock(linesMutex);
            lines.emplace_back(line);
            return "echo " + std::string(line);
        };
    }
};

TEST_F(ControlSocketServerTest, AnswersEachRequestInAnOwnerOnlySocketAndRemovesItWhenStopped) {
    ControlSocketServer server(loopThread.loop(), path, echo());
    server.start();
    EXPECT_EQ(path.parent_path(), home / "data" / "OrvexPro");
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);

    EXPECT_EQ(ControlSocketClient::request(path, "url orvex://start"), "echo url orvex://start");
    EXPECT_EQ(ControlSocketClient::request(path, "second"), "echo second");
    EXPECT_EQ(ControlSocketClient::request(
                  path, std::string(ControlSocketServer::kMaxRequestLength, 'x') + "y"),
              "error: request too long");
    EXPECT_THAT(lines, ElementsAre("url orvex://start", "second"));

    server.stop();
    EXPECT_FALSE(std::filesystem::exists(path));
    try {
        ControlSocketClient::request(path, "url orvex://start");
        FAIL() << "a stopped server answered";
    } catch (const ControlSocketError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no Orvex daemon is running"));
    }
}

TEST_F(ControlSocketServerTest, ReplacesASocketLeftByADeadDaemonButNotALiveOne) {
    {
        ControlSocketServer dead(loopThread.loop(), path, echo());
        dead.start();
        // A daemon that dies leaves its socket file behind.
        const std::string kept = (home / "kept.sock").string();
        std::filesystem::create_hard_link(path, kept);
        dead.stop();
        std::filesystem::rename(kept, path);
    }
    ASSERT_TRUE(std::filesystem::exists(path));

    ControlSocketServer server(loopThread.loop(), path, echo());
    server.start();
    EXPECT_EQ(ControlSocketClient::request(path, "ping"), "echo ping");

    ControlSocketServer second(loopThread.loop(), path, echo());
    try {
        second.start();
        FAIL() << "a second server took the socket of a live one";
    } catch (const ControlSocketError& error) {
        EXPECT_THAT(error.what(), HasSubstr("another orvexd already listens on"));
    }
    EXPECT_EQ(ControlSocketClient::request(path, "still"), "echo still");
}

// A request that carries a file goes to the responder on the executor for long requests, so
// that the loop answers other requests while the worker is still busy with it.
TEST_F(ControlSocketServerTest, LongRequestsAreAnsweredOffTheLoop) {
    orvex::testing::HeldExecutor worker;
    ControlSocketServer server(loopThread.loop(), path, echo());
    server.answerLongRequestsOn(worker);
    server.start();

    const std::string file(ControlSocketServer::kLongRequestLength + 1, 'x');
    auto longAnswer = std::async(
        std::launch::async, [&] { return ControlSocketClient::request(path, file, std::nullopt); });
    worker.waitUntilHolding();
    EXPECT_EQ(ControlSocketClient::request(path, "status"), "echo status");
    worker.runAll();
    EXPECT_EQ(longAnswer.get(), "echo " + file);
    EXPECT_THAT(lines, ElementsAre("status", file));
}

TEST_F(ControlSocketServerTest, RefusesAPeerThatIsAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    ControlSocketServer server(loopThread.loop(), path, echo());
    server.start();
    // Open the way through the file system, so that only the peer check stands in the way.
    for (const auto& folder : {home.root(), home / "data", path.parent_path()}) {
        std::filesystem::permissions(folder, std::filesystem::perms(0711));
    }
    std::filesystem::permissions(path, std::filesystem::perms(0666));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        try {
            const std::string answer = ControlSocketClient::request(path, "url orvex://start");
            ::_exit(answer == ControlSocketServer::kPermissionDenied ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ControlSocketClient::request(path, "mine"), "echo mine");
}

TEST_F(ControlSocketServerTest, RefusesAFolderThatIsNotADirectoryOfTheUser) {
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "OrvexPro") << "not a folder";
    ControlSocketServer server(loopThread.loop(), path, echo());
    EXPECT_THROW(server.start(), ControlSocketError);
    EXPECT_FALSE(server.isListening());
}

}  // namespace
}  // namespace orvex
