/*
 * Starts the configured executable as a child process, feeds it optional text and collects what it
 * prints. The child's three standard streams are pipes, and one poll loop serves them together
 * until both output streams have ended; only then is the child waited for and its exit turned into
 * an Outcome. Problems come back as text in the Outcome's failure, not as exceptions of this
 * code's own. A call keeps its descriptors and buffers in local variables and only reads the
 * stored path, so calls share no changing state.
 */
#include "mcp/bridge/MCPShortcutsCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace orvex::mcp {

namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends and leaves inner ones alone.
// run() relies on text made up only of these coming back empty, since that is how it decides that
// the tool gave no explanation of its own.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Without this return the subtraction below would work on npos, because blank text has no
    // first or last character to keep.
    if (first == std::string::npos) {
        return {};
    }
    // The length is last - first + 1, as both positions are inclusive: for "  a b\n" first is 2
    // and last is 4, so 3 characters are kept, "a b".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Looks at the file system afresh on each call, so the answer can change while the object lives. A
// directory fails the first test even though it may carry the execute bit.
bool MCPShortcutsCommand::isAvailable() const {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path count as "not a regular file"
    // instead of throwing. Symbolic links are followed, so a link to a program is accepted.
    return std::filesystem::is_regular_file(executable_, error) &&
           ::access(executable_.c_str(), X_OK) == 0;
}

MCPShortcutsCommand::Outcome MCPShortcutsCommand::run(
    const std::vector<std::string>& arguments, const std::optional<std::string>& input) const {
    // Tested on each run, not once at construction, so a tool that has been removed since gives a
    // plain message before a pipe or a process is made.
    if (!isAvailable()) {
        return {"the Shortcuts command-line tool is not available at " + executable_.string(), {}};
    }
    // In each pair, index 0 is the read end and 1 the write end. The value -1 means "not open"
    // throughout this method: the cleanup, the poll loop and the final close all test for it.
    std::array<int, 2> in{-1, -1};
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    // O_CLOEXEC keeps the original descriptors out of the started program, and out of programs
    // other threads start meanwhile. A child that inherited a write end would hold that pipe open,
    // and its reader would never see the end of the stream.
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0 ||
        ::pipe2(err.data(), O_CLOEXEC) != 0) {
        // The || above stops at the first failure, so later pairs are still -1 and are skipped
        // here. If the second pipe2 fails, only in[0] and in[1] are closed.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return {std::string("cannot create pipes: ") + std::strerror(errno), {}};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These copies are made in the child. A descriptor made by dup2 does not carry the
    // close-on-exec flag, so 0, 1 and 2 survive the exec while the pipe ends they came from are
    // closed by it.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    // The first word is the program's own path, as argv[0] by convention. The arguments {"run",
    // "A"} become path, "run", "A" and the closing null pointer.
    std::vector<std::string> words{executable_.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings held by `words`, so `words` must be complete before
    // this loop and must stay unchanged and alive until posix_spawn has returned.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    // The null pointer marks the end of the list; posix_spawn is given no count.
    argv.push_back(nullptr);

    // The daemon keeps its termination signals blocked for its signal thread; the tool must start
    // with none blocked, or Ctrl-C and SIGTERM would never reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // The mask set above takes effect only with this flag; without it the child would inherit the
    // calling thread's mask.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // posix_spawn returns the error number itself, so `spawned` is tested and printed here instead
    // of errno. The path is used as given, with no PATH search, and the child gets this process's
    // environment.
    const int spawned =
        ::posix_spawn(&pid, executable_.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // The parent's copies of the child's ends are closed right after this. As long as this process
    // held out[1] or err[1] open, reading the other end would never report end of file and the
    // loop below would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // No child exists in this case, so there is nothing to wait for; just the three ends the
    // parent still holds have to be closed.
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return {std::string("cannot start ") + executable_.string() + ": " + std::strerror(spawned),
                {}};
    }

    // Input and output are served together, so a tool that answers before reading everything
    // cannot block on a full pipe while we block on its input.
    std::string pendingInput = input.value_or("");
    // Counts the bytes the pipe has accepted so far. A pipe may take only part of a write, so the
    // next one continues from here.
    std::size_t inputOffset = 0;
    // Absent and empty input are treated alike: closing the pipe at once lets a tool that reads
    // its standard input see the end immediately. Otherwise the pipe is made non-blocking, because
    // poll reports it writable when there is some room, and a blocking write of a longer text
    // would then stall the loop.
    if (pendingInput.empty()) {
        ::close(in[1]);
        // A closed end must be marked, or the loop would poll and later close a descriptor number
        // that may by then belong to something else.
        in[1] = -1;
    } else {
        ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    std::string output;
    std::string errors;
    // Only the two output streams keep the loop going. Unsent input does not, since a tool may
    // finish without reading it.
    while (out[0] >= 0 || err[0] >= 0) {
        // poll skips entries with a negative descriptor and sets their revents to 0, so ended
        // streams can keep their places: 0 for output, 1 for errors, 2 for input.
        std::array<pollfd, 3> fds{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0},
                                  pollfd{in[1], POLLOUT, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            // A signal handled during the wait is no failure; the array is built again and the
            // wait starts over.
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Both streams are drained in the same round. Reading one to its end first could leave the
        // tool blocked on a full pipe for the other.
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out[0] : err[0];
            // POLLHUP has to be tested as well as POLLIN, because a pipe whose writers are gone
            // and which holds no more data may report the hang-up alone. The read then returns 0
            // and the stream is closed.
            if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char chunk[4096];
                // One read per stream and round, after poll has reported it, so it does not wait.
                // Anything beyond 4096 bytes is left for later rounds: 10000 bytes take at least
                // three.
                const ssize_t count = ::read(fd, chunk, sizeof(chunk));
                // The append goes by count and not by a terminating zero, so output containing
                // zero bytes is kept whole. A count of 0 is end of file; an error other than EINTR
                // also ends the stream, keeping what was read before.
                if (count > 0) {
                    (i == 0 ? output : errors).append(chunk, static_cast<std::size_t>(count));
                } else if (count == 0 || errno != EINTR) {
                    ::close(fd);
                    // `fd` is a reference, so this marks out[0] or err[0] itself. The loop ends
                    // once both are -1.
                    fd = -1;
                }
            }
        }
        // The error and hang-up flags are tested too, so that a tool that has closed its input is
        // noticed here instead of making poll return again and again with nothing done.
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t written = ::write(in[1], pendingInput.data() + inputOffset,
                                            pendingInput.size() - inputOffset);
            if (written > 0) {
                // If 100000 bytes are pending and the pipe takes 65536, the offset becomes 65536
                // and the next write offers the remaining 34464.
                inputOffset += static_cast<std::size_t>(written);
            }
            // EAGAIN and EINTR mean "try again in a later round". After another error the rest
            // cannot be delivered, so it is counted as sent, which makes the next test close the
            // pipe.
            if (written < 0 && errno != EAGAIN && errno != EINTR) {
                inputOffset = pendingInput.size();
            }
            // Closing is what tells the tool that its input is complete; a tool that reads to end
            // of file would otherwise wait forever, and this loop with it.
            if (inputOffset >= pendingInput.size()) {
                ::close(in[1]);
                in[1] = -1;
            }
        }
    }
    // Reached with the pipe still open when the tool ended both output streams before taking all
    // its input.
    if (in[1] >= 0) {
        ::close(in[1]);
    }
    int status = 0;
    // Collects the child's exit status, which also keeps it from staying behind as a zombie. The
    // wait is repeated when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Success is a normal exit with status 0. Whatever the tool wrote to its error stream is then
    // dropped.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {std::nullopt, output};
    }
    // The tool's own words are preferred as the reason for the failure.
    std::string detail = trimmed(errors);
    if (detail.empty()) {
        // A silent failure is described by its status: exit code 3 gives "exit status 3", death by
        // SIGTERM gives "terminated by signal 15". WEXITSTATUS and WTERMSIG are meaningful only
        // for their own kind of ending, hence the test.
        detail = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                   : "terminated by signal " + std::to_string(WTERMSIG(status));
    }
    // Output printed before the failure is returned too, so callers must look at `failure` and not
    // take output as a sign of success.
    return {detail, output};
}

}  // namespace orvex::mcp
