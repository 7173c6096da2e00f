#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/RunLoop.h"
#include "control/ControlRequestHandler.h"
#include "control/ExchangeControlRequests.h"
#include "links/URLSchemeHandler.h"
#include "platform/PlatformChoice.h"

namespace orvex {

class OXEngine;

// What the host knows about itself that a status request reports beside the engine's state.
struct DaemonFacts {
    std::string version;
    // The desktop backends in one line ("Running on the linux desktop").
    std::string platform;
    std::string secretStore;
    // The folder the document is read from; asked at each request, as the synced folder may
    // come and go.
    std::function<std::string()> documentFolder;
    // Socket role ("control", "bridge"...) to path.
    std::map<std::string, std::string> sockets;
    // The session the desktop backend found, and how each of its services came up.
    std::string session{};
    std::vector<ServiceStatus> services{};
    // Reads the chat channels' settings again with each reload; answers what that did
    // ("problems", "restarted"), which the reload's answer carries as "channels".
    std::function<nlohmann::json()> reloadChannels{};
};

// Answers the versioned requests of the control socket that need the engine:
//
//   status                 engine state, whether hotkeys can fire (and why not), backends, the
//                          session and each desktop service's mechanism or why it is
//                          unavailable, document folder and counts, sockets, uptime
//   shortcuts              every shortcut with its launchers
//   run {name | id}        runs a shortcut through the engine and answers when it has ended:
//                          "succeeded", "stopped", "output", "error"
//   url {url}              hands an "orvex://" link to the link handler and answers what it
//                          did: "acted" and "outcome" ("ran \"Mail\"", "no such shortcut ...")
//   reload                 reads the document from disk again and answers the counts of the
//                          document now held and "reload": "adopted", "unchanged",
//                          "keptUnsavedEdits" or "nothingStored", and "channels", what reading
//                          the channel settings again did; a stored file that could not be
//                          read is an error answer, saying that the daemon keeps its document
//   log {after, limit}     activity entries newer than sequence number `after`, oldest first,
//                          and "last", the sequence number of the newest entry
//   import, export         bundles in and out of the document (ExchangeControlRequests), the
//                          long part on `exchangeWorker`
//
// Threads: handle() may be called from any thread; it hops to the main loop, where the engine
// lives, and replies from there (an import's bytes are decoded where they were read, off the
// loop). noteLogEntryAppended() on the main loop. The object must outlive the loop's run, and
// the worker the tasks handed to it.
class EngineControlRequests {
  public:
    // Acts on a link on the main loop and says what it did.
    using LinkOpener = std::function<URLOutcome(const std::string& url)>;

    EngineControlRequests(RunLoop& loop, std::weak_ptr<OXEngine> engine, DaemonFacts facts,
                          Executor& exchangeWorker, LinkOpener openLink = {});

    void handle(const nlohmann::json& request, ControlRequestHandler::Reply reply);
    // Counts the entries the engine appended, so that a follower asks only for new ones.
    void noteLogEntryAppended() { ++appendedEntries_; }

  private:
    void answer(const nlohmann::json& request, const ControlRequestHandler::Reply& reply);
    nlohmann::json status(const OXEngine& engine) const;
    nlohmann::json shortcuts(const OXEngine& engine) const;
    nlohmann::json log(const OXEngine& engine, const nlohmann::json& request) const;
    void run(OXEngine& engine, const nlohmann::json& request,
             const ControlRequestHandler::Reply& reply);

    RunLoop& loop_;
    std::weak_ptr<OXEngine> engine_;
    DaemonFacts facts_;
    LinkOpener openLink_;
    ExchangeControlRequests exchange_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    uint64_t appendedEntries_ = 0;
};

}  // namespace orvex
