/*
 * Reads the user's document together with its revision and later replaces it only if that revision
 * still holds. Each step asks anew whether orvexd is listening and otherwise works on the file,
 * since a daemon may start or stop while the user edits. A false result from the save tells the
 * caller to read again and retry with the new revision; the failures handled here end the process.
 */
#include "DocumentCopy.h"

#include <iostream>

#include "DaemonClient.h"
#include "OfflineDocument.h"
#include "authoring/DocumentEditRequests.h"
#include "base/InstanceLock.h"
#include "control/ControlSocketClient.h"
#include "engine/OXEngine.h"
#include "model/DocumentCodec.h"
#include "persistence/DataPersistence.h"

namespace orvex::cli {
namespace {

bool daemonAnswers(const std::string& dataHome) {
    return ControlSocketClient::isListening(controlSocketFor(dataHome));
}

// Thrown inside the locked edit when the file holds another version than the one edited.
struct ChangedMeanwhile {};

}  // namespace

DocumentCopy readDocumentCopy(const std::string& command, const std::string& dataHome) {
    if (daemonAnswers(dataHome)) {
        const nlohmann::json answer = askDaemon(command, dataHome, {{"request", "document-get"}});
        try {
            // A missing "document" field throws and is reported like one that does not decode,
            // while a missing revision becomes an empty string.
            return {fromJson<DataStore>(answer.at("document")), answer.value("revision", ""), true};
        } catch (const std::exception& error) {
            fail(command,
                 std::string("orvexd sent a document this command cannot read: ") + error.what());
        }
    }
    useDataHome(dataHome);
    DataStore store;
    try {
        store = readWithoutDaemon(Paths::fromEnvironment());
    } catch (const DocumentDecodingError& error) {
        // Kept apart from the case below: taking an unreadable document for an absent one would
        // present the user with an empty store.
        fail(command, std::string("the document does not load: ") + error.what());
    } catch (const std::runtime_error&) {
        // No document yet: the edit starts one.
    }
    // The revision is computed from the content, for an empty store too, so the save can compute
    // it again from the store it finds.
    return {store, documentRevision(store), false};
}

bool saveDocumentCopy(const std::string& command, const std::string& dataHome,
                      const std::string& revision, const DataStore& edited) {
    if (!daemonAnswers(dataHome)) {
        useDataHome(dataHome);
        try {
            const nlohmann::json answer = editWithoutDaemon(
                Paths::fromEnvironment(), "orvex " + command, [&](DataStore& store) {
                    // Compared inside the locked edit, so no other holder of the lock can change
                    // the document between this test and the assignment. Throwing leaves before
                    // the store is touched.
                    if (documentRevision(store) != revision) {
                        throw ChangedMeanwhile{};
                    }
                    store = edited;
                    // Has to follow the assignment, which would otherwise overwrite its work on
                    // the store.
                    OXEngine::migrateSecretsToKeychain(store);
                    return nlohmann::json{{"changed", true}};
                });
            for (const auto& notice : answer["notices"]) {
                std::cerr << notice.get<std::string>() << "\n";
            }
            std::cerr << "Saved " << answer.value("document", "")
                      << " (no orvexd was running; it reads the document when it starts)\n";
            return true;
        } catch (const ChangedMeanwhile&) {
            return false;
        } catch (const InstanceLockError& error) {
            // The lock is taken. If a daemon answers now, control leaves the try block and the
            // edit goes out as a request; if none does, the command fails.
            if (!daemonAnswers(dataHome)) {
                fail(command, error.what());
            }
            // A daemon started meanwhile: it holds the document now, and answers below.
        } catch (const SyncWithheldError& error) {
            fail(command, std::string(error.what()) +
                              "; the change is saved in this machine's copy of the document only");
        } catch (const std::exception& error) {
            fail(command, error.what());
        }
    }
    // Sent without askDaemon, which would exit on a refusal; here one refusal has to come back to
    // the caller as false.
    nlohmann::json request = {{"v", ControlRequestHandler::kProtocolVersion},
                              {"request", "document-replace"},
                              {"revision", revision},
                              {"document", toJson(edited)}};
    std::string line;
    try {
        line = ControlSocketClient::request(controlSocketFor(dataHome), request.dump(),
                                            std::chrono::seconds(30));
    } catch (const ControlSocketError& error) {
        fail(command, error.what());
    }
    // With exceptions off, text that is not JSON gives a value that is no object, and the raw line
    // then serves as the error.
    const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    if (answer.is_object() && answer.value("ok", false)) {
        return true;
    }
    const std::string error = answer.is_object() ? answer.value("error", line) : line;
    // The refusal is recognised by its exact text, so the daemon has to send this same constant;
    // any other text ends the command.
    if (error == DocumentEditRequests::kDocumentChangedMessage) {
        return false;
    }
    fail(command, error);
}

}  // namespace orvex::cli
