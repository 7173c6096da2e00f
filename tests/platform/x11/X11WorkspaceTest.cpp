/*
 * Follows applications through X11Workspace on a private openbox desktop: launching, activation,
 * hiding, quitting and the loss of the X server. The workspace publishes changes on channels, the
 * fixture's subscriptions append them to `noted`, and tests read that list through `hasNoted` and
 * `about`. Notifications arrive only while the run loop runs, so a test makes a request, calls
 * `waitFor` to run the loop until the expected note is there, and then compares the order. Pids
 * tie the notes to the client processes that a test has started.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "base/RunLoop.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/x11/OpenboxDesktop.h"
#include "platform/x11/TestDesktopEntries.h"
#include "support/LoopWait.h"

namespace orvex::x11 {
namespace {

using ::testing::ElementsAre;
using testing::OpenboxDesktop;
using testing::TestDesktopEntries;
using ::testing::UnorderedElementsAre;

// One delivered notification. The application is held by value, so it can still be examined after
// the process has ended.
struct Noted {
    std::string kind;
    RunningApplication application;
};

// A workspace on a private openbox desktop, its notifications noted in order as the loop delivers
// them. The loop runs on the test's thread, taking in the pidfds it watches as they turn ready.
class X11WorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OpenboxDesktop::isInstalled()) {
            GTEST_SKIP()
                << "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";
        }
        // The result is dropped; the call makes sure that the shared entries exist before the
        // workspace connects.
        TestDesktopEntries::instance();
        desktop = std::make_unique<OpenboxDesktop>();
        // Programs the workspace launches find the private display as a session's would.
        ::setenv("DISPLAY", desktop->display().c_str(), 1);
        workspace = X11Workspace::connect(desktop->display().c_str(), loop);
        ASSERT_NE(workspace, nullptr);
        for (auto* channel :
             {&workspace->onApplicationLaunched, &workspace->onApplicationActivated,
              &workspace->onApplicationDeactivated, &workspace->onApplicationTerminated}) {
            // The channels carry the same argument type and do not say which one fired, so the
            // kind is worked out from the channel's address. The callback captures the string by
            // value because this local ends with each round of the loop.
            const std::string kind = channel == &workspace->onApplicationLaunched    ? "launched"
                                     : channel == &workspace->onApplicationActivated ? "activated"
                                     : channel == &workspace->onApplicationDeactivated
                                         ? "deactivated"
                                         : "terminated";
            subscriptions.push_back(channel->subscribe([this, kind](const RunningApplication& app) {
                noted.push_back({kind, app});
            }));
        }
    }

    void TearDown() override {
        // The subscriptions go before the workspace whose channels they belong to. The callbacks
        // hold `this`, so they must not outlive the fixture either.
        subscriptions.clear();
        workspace.reset();
    }

    // "kind pid" for each notification about the processes in `pids`, in order.
    std::vector<std::string> about(std::initializer_list<int32_t> pids) const {
        std::vector<std::string> lines;
        for (const Noted& each : noted) {
            // Notes about other processes are skipped, so that exact comparisons of the sequence
            // depend only on the pids a test names.
            if (std::find(pids.begin(), pids.end(), each.application.pid) != pids.end()) {
                lines.push_back(each.kind + " " + std::to_string(each.application.pid));
            }
        }
        return lines;
    }
    bool hasNoted(const std::string& kind, int32_t pid) const {
        return std::any_of(noted.begin(), noted.end(), [&](const Noted& each) {
            return each.kind == kind && each.application.pid == pid;
        });
    }
    // Waiting has to run the loop: a plain sleep on this thread would keep the awaited
    // notifications from being delivered.
    bool waitFor(const std::function<bool()>& condition) {
        return testing::runLoopUntil(loop, condition);
    }
    // Builds an expected entry in the same form as `about`, for example "launched 4242".
    std::string line(const char* kind, int32_t pid) { return kind + (" " + std::to_string(pid)); }

    // Declared before the workspace that is given a reference to it, and so destroyed after it.
    RunLoop loop;
    std::unique_ptr<OpenboxDesktop> desktop;
    std::shared_ptr<X11Workspace> workspace;
    std::vector<Subscription> subscriptions;
    std::vector<Noted> noted;
};

TEST_F(X11WorkspaceTest, AnApplicationSwitchDeactivatesTheOldFrontBeforeActivatingTheNew) {
    auto first = desktop->startClient({"--class", "First"});
    auto second = desktop->startClient({"--class", "Second"});
    const int32_t a = first.process->pid();
    const int32_t b = second.process->pid();
    // openbox gives a new window the focus.
    ASSERT_TRUE(waitFor([&] { return hasNoted("activated", b); }));
    // How many of the front changes in between are seen depends on how fast they follow each
    // other; each application is always launched before it comes to the front.
    const std::vector<std::string> start = about({a, b});
    // At least the two launches and the last activation. If the first window also came to the
    // front for a while, its activation and deactivation make it five.
    ASSERT_GE(start.size(), 3u);
    EXPECT_EQ(start.front(), line("launched", a));
    EXPECT_EQ(start.back(), line("activated", b));
    // The range test also covers a missing entry: `find` would then return `end()`, which is not
    // less than `end() - 1`. A launch noted last would fail too.
    EXPECT_LT(std::find(start.begin(), start.end(), line("launched", b)), start.end() - 1);
    ASSERT_EQ(workspace->runningApplications().size(), 2u);
    EXPECT_EQ(workspace->runningApplications()[0].pid, a);

    // The first application may already have been activated during start-up, and that old note
    // would satisfy the wait below at once.
    noted.clear();
    ASSERT_TRUE(workspace->activate(a));
    ASSERT_TRUE(waitFor([&] { return hasNoted("activated", a); }));
    EXPECT_THAT(about({a, b}), ElementsAre(line("deactivated", b), line("activated", a)));
    ASSERT_TRUE(workspace->frontmostApplication());
    EXPECT_EQ(workspace->frontmostApplication()->pid, a);
    // A pid that is not a running application gives false, not an exception.
    EXPECT_FALSE(workspace->activate(999999));
}

TEST_F(X11WorkspaceTest, LaunchingByDesktopIdAndQuittingNotifyOnceEach) {
    const RunningApplication launched =
        workspace->openApplication({.bundleIdentifier = TestDesktopEntries::kIdentifier});
    const int32_t pid = launched.pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(launched.bundleIdentifier, TestDesktopEntries::kIdentifier);
    EXPECT_EQ(launched.name, TestDesktopEntries::kName);
    EXPECT_EQ(launched.path, TestDesktopEntries::instance().file());
    EXPECT_EQ(workspace->applicationPath(TestDesktopEntries::kIdentifier),
              TestDesktopEntries::instance().file());
    // The application is nobody's child here: a daemon that launches it has no zombie to reap.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // The stat line starts with the pid, the command name in parentheses, the state and the
    // parent's pid, as in "4242 (tool) S 1", so the fourth field is the one needed.
    std::string self, comm, state;
    int32_t parent = 0;
    stat >> self >> comm >> state >> parent;
    EXPECT_NE(parent, ::getpid());

    ASSERT_TRUE(waitFor([&] { return hasNoted("activated", pid); }));
    // Asked again, it is brought forward, not started twice.
    EXPECT_EQ(workspace->openApplication({.path = TestDesktopEntries::instance().file()}).pid, pid);
    ASSERT_TRUE(workspace->terminate(pid, false));
    ASSERT_TRUE(waitFor([&] { return hasNoted("terminated", pid); }));
    // The exact list also rules out a second launch or activation from the repeated request, and
    // places the deactivation before the end.
    EXPECT_THAT(about({pid}), ElementsAre(line("launched", pid), line("activated", pid),
                                          line("deactivated", pid), line("terminated", pid)));
    EXPECT_TRUE(workspace->runningApplications().empty());
}

TEST_F(X11WorkspaceTest, AWindowWithoutPidIsOwnedThroughTheServerAndNamedByItsEntry) {
    // The window itself does not tell its process, so the expected pid comes from the process
    // handle. The class is the one that leads to the test entry.
    auto client = desktop->startClient({"--class", TestDesktopEntries::kWindowClass, "--no-pid"});
    const int32_t pid = client.process->pid();
    ASSERT_TRUE(waitFor([&] { return hasNoted("activated", pid); }));
    const auto front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, pid);
    EXPECT_EQ(front->bundleIdentifier, TestDesktopEntries::kIdentifier);
    EXPECT_EQ(front->name, TestDesktopEntries::kName);
    EXPECT_FALSE(front->isHidden);

    ASSERT_TRUE(workspace->hide(pid));
    // Hiding takes effect later, so it is polled. The size check makes sure that a hidden
    // application stays listed as running.
    ASSERT_TRUE(waitFor([&] {
        const auto apps = workspace->runningApplications();
        return apps.size() == 1 && apps[0].isHidden;
    }));
}

TEST_F(X11WorkspaceTest, AProgramIsNamedByTheEntryThatStartsItNotByItsSettingsEntry) {
    const TestDesktopEntries& entries = TestDesktopEntries::instance();
    auto notes = desktop->startClient({"--class", "Scribble"}, {}, entries.notesProgram());
    const int32_t pid = notes.process->pid();
    ASSERT_TRUE(waitFor([&] { return hasNoted("launched", pid); }));
    // Stored once, so that `begin`, `end` and the iterator found all refer to the same vector.
    const auto running = workspace->runningApplications();
    const auto found =
        std::find_if(running.begin(), running.end(),
                     [&](const RunningApplication& each) { return each.pid == pid; });
    // Has to stop the test on failure, since the iterator is dereferenced right after.
    ASSERT_NE(found, running.end());
    EXPECT_EQ(found->bundleIdentifier, TestDesktopEntries::kNotesIdentifier);
    EXPECT_EQ(found->name, TestDesktopEntries::kNotesName);
    // What a document may name it by: its program and the class of its window.
    EXPECT_THAT(found->programs, ElementsAre(entries.notesProgram()));
    EXPECT_THAT(found->windowClasses, ElementsAre("Scribble"));
}

TEST_F(X11WorkspaceTest, AForcedQuitEndsTheProcessAndAnExternalEndIsNoticedOnce) {
    auto forced = desktop->startClient({"--class", "Forced"});
    auto killed = desktop->startClient({"--class", "Killed"});
    const int32_t a = forced.process->pid();
    const int32_t b = killed.process->pid();
    ASSERT_TRUE(waitFor([&] { return hasNoted("launched", b); }));

    ASSERT_TRUE(workspace->terminate(a, true));
    // A process ended by a signal reports the negative signal number, so this tells a kill from an
    // ordinary exit.
    EXPECT_EQ(forced.process->wait(), -SIGKILL);
    // Sent directly to the process, past the workspace, which has to discover this end without
    // having asked for it.
    killed.process->sendSignal(SIGKILL);
    ASSERT_TRUE(waitFor([&] { return hasNoted("terminated", a) && hasNoted("terminated", b); }));
    // Both ends are seen twice (the process and its window); each is told once.
    EXPECT_EQ(std::count_if(noted.begin(), noted.end(),
                            [](const Noted& each) { return each.kind == "terminated"; }),
              2);
    // The process has been reported as terminated, so there is nothing left to quit and the
    // request is refused with false.
    EXPECT_FALSE(workspace->terminate(a, false));
}

TEST_F(X11WorkspaceTest, AfterTheServerWentAwayTheWorkspaceFollowsTheNextOne) {
    // The old subscriptions must go first, because the assignment below releases the workspace
    // they were made on.
    subscriptions.clear();
    workspace =
        X11Workspace::connect(desktop->display().c_str(), loop, std::chrono::milliseconds(20));
    // Only launches and ends are noted here, so the final comparison need not allow for changes of
    // the front application.
    for (auto* channel : {&workspace->onApplicationLaunched, &workspace->onApplicationTerminated}) {
        const std::string kind =
            channel == &workspace->onApplicationLaunched ? "launched" : "terminated";
        subscriptions.push_back(channel->subscribe([this, kind](const RunningApplication& app) {
            noted.push_back({kind, app});
        }));
    }
    auto before = desktop->startClient();
    const int32_t a = before.process->pid();
    ASSERT_TRUE(waitFor([&] { return hasNoted("launched", a); }));

    // Saved before the desktop is destroyed; the next one must use the same number, as the
    // workspace stays with the display it was given.
    const int number = desktop->displayNumber();
    desktop.reset();
    // Once the loss is seen, requests are refused, and nothing is reported as done.
    ASSERT_TRUE(waitFor([&] {
        // `activate` serves as a probe. As long as the loss has not been noticed it returns
        // normally and the wait goes on; only the error kind `unavailable` ends it.
        try {
            workspace->activate(a);
            return false;
        } catch (const WorkspaceError& error) {
            return error.kind() == WorkspaceError::Kind::unavailable;
        }
    }));
    desktop = std::make_unique<OpenboxDesktop>(number);
    auto after = desktop->startClient();
    const int32_t b = after.process->pid();
    // The end of the old application is awaited together with the new launch: it must be reported
    // even though the server it was shown on no longer exists.
    ASSERT_TRUE(waitFor([&] { return hasNoted("launched", b) && hasNoted("terminated", a); }));
    // Both changes are seen together, when the new server first answers.
    EXPECT_THAT(about({a, b}), UnorderedElementsAre(line("launched", a), line("terminated", a),
                                                    line("launched", b)));
    EXPECT_TRUE(workspace->activate(b));
}

TEST_F(X11WorkspaceTest, LinksOpenWithTheirDefaultHandlerAndUnknownOnesFailClearly) {
    workspace->openURL("orvextest://hello");
    // `openURL` is not asked for a pid here, so the handler is recognised by the identifier of its
    // entry.
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(noted.begin(), noted.end(), [](const Noted& each) {
            return each.kind == "launched" &&
                   each.application.bundleIdentifier == TestDesktopEntries::kIdentifier;
        });
    }));
    try {
        workspace->openURL("nohandler-orvex://x");
        FAIL() << "a link without a handler was opened";
    } catch (const WorkspaceError& error) {
        EXPECT_EQ(error.kind(), WorkspaceError::Kind::cannotOpenURL);
        // The message must contain the link, so that whoever reads the error knows which one could
        // not be opened.
        EXPECT_THAT(error.what(), ::testing::HasSubstr("nohandler-orvex://x"));
    }
    // A launched handler is not held by any client object of the test that could end it, so
    // whatever is still running is forced to quit here.
    for (const RunningApplication& app : workspace->runningApplications()) {
        workspace->terminate(app.pid, true);
    }
}

TEST_F(X11WorkspaceTest, UnknownApplicationsAreRefusedWithTheirName) {
    // An unknown identifier, a missing program and a missing desktop entry must give the same kind
    // of error; `named` is the text that has to appear in its message.
    const struct {
        OpenApplicationRequest request;
        WorkspaceError::Kind kind;
        const char* named;
    } cases[] = {
        {{.bundleIdentifier = "org.example.Missing"},
         WorkspaceError::Kind::applicationNotFound,
         "org.example.Missing"},
        {{.path = "/nonexistent/tool"},
         WorkspaceError::Kind::applicationNotFound,
         "/nonexistent/tool"},
        {{.path = "/nonexistent/tool.desktop"},
         WorkspaceError::Kind::applicationNotFound,
         "/nonexistent/tool.desktop"},
    };
    for (const auto& c : cases) {
        // Adds the requested name to a failure message, as the assertions in the loop are the same
        // for each case.
        SCOPED_TRACE(c.named);
        try {
            workspace->openApplication(c.request);
            ADD_FAILURE() << "opened";
        } catch (const WorkspaceError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.named));
        }
    }
    // Looking up a path only asks a question, so an unknown identifier gives no value where
    // opening it throws.
    EXPECT_EQ(workspace->applicationPath("org.example.Missing"), std::nullopt);
}

}  // namespace
}  // namespace orvex::x11
