// Printing through CUPS's client library against a fake IPP server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "platform/FakeIppServer.h"
#include "platform/linux/print/CupsPrintService.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::FakeIppServer;
using ::testing::IsEmpty;
using testing::TemporaryHome;

// Gives each test a home folder of its own with one text file to print.
class CupsPrintServiceTest : public ::testing::Test {
  protected:
    // CUPS looks at PRINTER, LPDEST and the options file under HOME when it chooses a default
    // queue, so all three are neutralised before a test connects.
    void SetUp() override {
        // The default queue comes from the server, not from the machine's or the user's choice.
        ::setenv("HOME", home.root().c_str(), 1);
        ::unsetenv("PRINTER");
        ::unsetenv("LPDEST");
        std::ofstream(file) << "Minutes of the meeting\n";
    }
    // The environment belongs to the whole process, so HOME is put back for the tests that run
    // later.
    void TearDown() override {
        if (savedHome) {
            ::setenv("HOME", savedHome->c_str(), 1);
        }
    }

    // Turns the message of a PrintError into a value, so that a test can compare the exact text. A
    // call that succeeds gives "no failure", which matches none of the expected messages; other
    // exceptions pass through.
    static std::string failure(const std::function<void()>& print) {
        try {
            print();
        } catch (const PrintError& error) {
            return error.what();
        }
        return "no failure";
    }

    // Read while the fixture is constructed, before SetUp changes HOME. The check is needed
    // because a std::string cannot be made from the null that getenv gives for an unset variable.
    std::optional<std::string> savedHome =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    TemporaryHome home;
    std::filesystem::path file = home / "notes.txt";
};

TEST_F(CupsPrintServiceTest, AFileGoesToTheNamedOrTheDefaultQueueWithItsCopies) {
    FakeIppServer server("Office");
    CupsPrintService printing(server.address());
    // The return value is the job's number; the fake server hands out 101 and then 102.
    EXPECT_EQ(printing.print({.file = file, .printer = "Lab", .copies = 2, .title = "notes.txt"}),
              101);
    // With no printer named, the job goes to the server's default queue, "Office", and one copy is
    // printed.
    EXPECT_EQ(printing.print({.file = file, .title = "notes.txt"}), 102);
    const auto jobs = server.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].resource, "/printers/Lab");
    EXPECT_THAT(jobs[0].printerURI, ::testing::EndsWith("/printers/Lab"));
    EXPECT_EQ(jobs[0].jobName, "notes.txt");
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[0].document, "Minutes of the meeting\n");
    EXPECT_FALSE(jobs[0].userName.empty());
    EXPECT_EQ(jobs[1].resource, "/printers/Office");
    EXPECT_EQ(jobs[1].copies, 1);
}

TEST_F(CupsPrintServiceTest, RefusalsAndMissingQueuesFailWithTheReason) {
    // An empty name gives a server without a default queue.
    FakeIppServer server("");
    CupsPrintService printing(server.address());
    EXPECT_EQ(failure([&] { printing.print({.file = file}); }), "No default printer is set");
    // The queue's name becomes part of the resource path, as in "/printers/Lab", so "../admin"
    // would lead out of the printers' part of the server.
    EXPECT_EQ(failure([&] { printing.print({.file = file, .printer = "../admin"}); }),
              "No printer is named \"../admin\"");
    // The server's own text has to reach the user, after the name of the queue.
    server.refuse(IPP_STATUS_ERROR_NOT_POSSIBLE, "Printer is out of paper");
    EXPECT_EQ(failure([&] { printing.print({.file = file, .printer = "Lab"}); }),
              "The file cannot be printed on Lab: Printer is out of paper");
    EXPECT_THAT(server.jobs(), IsEmpty());
}

TEST_F(CupsPrintServiceTest, APrintSystemThatDoesNotAnswerIsNamed) {
    std::string address;
    {
        // The server ends with this block, which leaves a well-formed address at which nothing
        // answers.
        FakeIppServer closed;
        address = closed.address();
    }
    EXPECT_EQ(failure([&] { CupsPrintService(address).print({.file = file, .printer = "Lab"}); }),
              "Printing is not available: the print system (CUPS) cannot be reached");
}

}  // namespace
}  // namespace orvex
