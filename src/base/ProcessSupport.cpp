/*
 * Looks up the user's home and shell, and inspects or signals processes through /proc. Nothing is
 * cached, so each call sees the system as it is then. Session signalling and the state letter both
 * rest on statFieldsAfterName, which makes the stat line safe to split at spaces.
 */
#include "base/ProcessSupport.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvex::ProcessSupport {

namespace {

// The fields of /proc/PID/stat after the command name, which may itself hold spaces and
// parentheses; the name ends at the last ')'.
std::optional<std::string> statFieldsAfterName(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text)) {
        return std::nullopt;
    }
    const auto close = text.rfind(')');
    // Skips ") ": in "7 (a) b) S 1" the last ')' is at 7, so the fields start at 9 with 'S'. The
    // check keeps substr from throwing; a line ending right there yields an empty string.
    if (close == std::string::npos || close + 2 > text.size()) {
        return std::nullopt;
    }
    return text.substr(close + 2);
}

}  // namespace

std::string homeDirectory() {
    // An empty or relative HOME is passed over.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

std::string userShell() {
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_shell != nullptr && entry->pw_shell[0] == '/' &&
        ::access(entry->pw_shell, X_OK) == 0) {
        return entry->pw_shell;
    }
    return "/bin/sh";
}

std::string expandTilde(const std::string& path) {
    if (path == "~") {
        return homeDirectory();
    }
    if (path.starts_with("~/")) {
        // Keeps the slash, so "~/a" under "/home/u" becomes "/home/u/a"; "~name" matches neither
        // case.
        return homeDirectory() + path.substr(1);
    }
    return path;
}

int exitCodeFromStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        // A process ended by SIGKILL, signal 9, gives 137.
        return 128 + WTERMSIG(status);
    }
    // Reached for a child that was stopped or continued rather than ended.
    return -1;
}

int signalSession(pid_t session, int signal) {
    int signalled = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        // Without /proc, only the process group numbered like the session can be reached, and 1
        // means the call succeeded, not that one process was signalled.
        return ::kill(-session, signal) == 0 ? 1 : 0;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Passes over names that are not wholly numeric, such as "self", and pid 1. It also keeps
        // 0 and negative values, which kill() takes as groups, from getting through.
        if (end == entry->d_name || *end != '\0' || pid <= 1) {
            continue;
        }
        const auto fields = statFieldsAfterName(static_cast<pid_t>(pid));
        // The process may have ended since its entry was listed.
        if (!fields) {
            continue;
        }
        // state ppid pgrp session ...
        std::istringstream stream(*fields);
        std::string state;
        long parent = 0;
        long group = 0;
        long sid = 0;
        if (stream >> state >> parent >> group >> sid && sid == session &&
            ::kill(static_cast<pid_t>(pid), signal) == 0) {
            ++signalled;
        }
    }
    ::closedir(proc);
    return signalled;
}

std::optional<uid_t> processOwner(pid_t pid) {
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_uid;
}

std::optional<char> processStateLetter(pid_t pid) {
    const auto fields = statFieldsAfterName(pid);
    if (!fields || fields->empty()) {
        return std::nullopt;
    }
    return fields->front();
}

}  // namespace orvex::ProcessSupport
