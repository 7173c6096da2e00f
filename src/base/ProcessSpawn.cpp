/*
 * Starts a child process through posix_spawnp. The request is first turned into file actions,
 * which the child carries out before the program runs, and attributes for its group and signals.
 * SpawnSetup owns both structures and releases them on return and on a throw alike.
 */
#include "base/ProcessSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

#include "base/ChildEnvironment.h"

namespace orvex {

namespace {

// Closes the spawn structures however the start ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void connect(int descriptor, int target, int nullMode) {
        if (descriptor < 0) {
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", nullMode, 0);
        } else {
            posix_spawn_file_actions_adddup2(&actions, descriptor, target);
        }
    }
};

}  // namespace

pid_t spawnInOwnGroup(const SpawnRequest& request) {
    if (request.arguments.empty()) {
        throw std::system_error(EINVAL, std::generic_category(), "no program to start");
    }
    SpawnSetup setup;
    setup.connect(request.standardInput, STDIN_FILENO, O_RDONLY);
    setup.connect(request.standardOutput, STDOUT_FILENO, O_WRONLY);
    setup.connect(request.standardError, STDERR_FILENO, O_WRONLY);
    if (!request.directory.empty()) {
        // Done in the child alone, so the working folder shared by this process's threads does not
        // move.
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.directory.c_str());
    }

    // The child would otherwise inherit the calling thread's mask, and signals blocked here would
    // stay blocked there.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Zero makes the child's own pid its group id, so the returned pid also names the group.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);

    // argv needs pointers to mutable characters, which the const request cannot give; the copies
    // outlive the spawn call.
    std::vector<std::string> arguments = request.arguments;
    std::vector<char*> argv = ChildEnvironment::pointers(arguments);
    std::vector<std::string> environment = request.environment;
    std::vector<char*> envp = ChildEnvironment::pointers(environment);

    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, arguments.front().c_str(), &setup.actions,
                                     &setup.attributes, argv.data(), envp.data());
    // The error number is the return value, not errno.
    if (error != 0) {
        throw std::system_error(error, std::generic_category());
    }
    return pid;
}

}  // namespace orvex
