/*
 * Carries a command's JSON request to orvexd over the control socket and unwraps the answer. Both
 * ways of asking stamp the protocol version on the request, send it and pass the reply line to
 * answerFields, so callers receive only the payload. Failures reported by the socket or the daemon
 * end the process through fail. The chosen data home travels in the process's environment, which
 * must be set before the paths are read.
 */
#include "DaemonClient.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "base/JsonInput.h"
#include "base/Paths.h"
#include "control/ControlRequestHandler.h"
#include "control/ControlSocketClient.h"
#include "control/ControlSocketServer.h"

namespace orvex::cli {

std::shared_ptr<std::string> addDataHomeOption(Command& command) {
    auto dataHome = std::make_shared<std::string>();
    command.addOption("--data-home", *dataHome,
                      "Folder of the daemon's support files (default: $XDG_DATA_HOME), as "
                      "given to orvexd");
    return dataHome;
}

void useDataHome(const std::string& dataHome) {
    // A relative folder is resolved against the current directory, so "data" given in /home/u
    // becomes /home/u/data. The setting replaces an existing one and lasts for the rest of the
    // process.
    if (!dataHome.empty()) {
        ::setenv("XDG_DATA_HOME", std::filesystem::absolute(dataHome).c_str(), 1);
    }
}

std::filesystem::path controlSocketFor(const std::string& dataHome) {
    useDataHome(dataHome);
    return ControlSocketServer::defaultPath(Paths::fromEnvironment());
}

void fail(const std::string& command, const std::string& message, int status) {
    std::cerr << "orvex " << command << ": " << message << "\n";
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run; any cleanup has to come before the call.
    std::exit(status);
}

namespace {

// Strips the envelope from a reply: {"ok":true,"revision":"r1"} becomes {"revision":"r1"}. A reply
// without "ok" counts as refused.
nlohmann::json answerFields(const std::string& command, const std::string& line) {
    nlohmann::json answer = parseOutsideJson(line);
    if (!answer.is_object()) {
        // A daemon older than the versioned requests answers in words.
        fail(command, "the daemon does not understand this request (" + line +
                          "); restart orvexd from this version");
    }
    if (!answer.value("ok", false)) {
        fail(command, answer.value("error", std::string("the daemon refused the request")));
    }
    answer.erase("v");
    answer.erase("ok");
    return answer;
}

}  // namespace

nlohmann::json askDaemon(const std::string& command, const std::string& dataHome,
                         nlohmann::json request,
                         std::optional<std::chrono::seconds> answerTimeout) {
    request["v"] = ControlRequestHandler::kProtocolVersion;
    std::string line;
    try {
        line =
            ControlSocketClient::request(controlSocketFor(dataHome), request.dump(), answerTimeout);
    } catch (const ControlSocketError& error) {
        fail(command, error.what());
    }
    return answerFields(command, line);
}

nlohmann::json askDaemonPatiently(const std::string& command, const std::string& dataHome,
                                  nlohmann::json request, const std::string& progress,
                                  const std::string& whenUnanswered) {
    request["v"] = ControlRequestHandler::kProtocolVersion;
    // The progress line rewrites itself with a carriage return, which only makes sense on a
    // terminal. It goes to standard error, apart from the command's own output.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool shown = false;
    const auto showWait = [&](std::chrono::seconds waited) {
        if (terminal && waited.count() >= 1) {
            std::cerr << "\rorvexd is " << progress << "... " << waited.count() << " s"
                      << std::flush;
            shown = true;
        }
    };
    // Erases the line only if showWait drew one, so a quick answer leaves no control codes behind.
    const auto clearWait = [&] {
        if (shown) {
            std::cerr << "\r\033[K" << std::flush;
        }
    };
    std::string line;
    try {
        line = ControlSocketClient::request(controlSocketFor(dataHome), request.dump(),
                                            std::nullopt, showWait);
    } catch (const ControlSocketNoAnswer& error) {
        // The wait line goes first, or the error would be printed on the end of it; fail does not
        // return to the clearWait below.
        clearWait();
        fail(command, std::string(error.what()) + "; " + whenUnanswered);
    } catch (const ControlSocketError& error) {
        clearWait();
        fail(command, error.what());
    }
    clearWait();
    return answerFields(command, line);
}

}  // namespace orvex::cli
