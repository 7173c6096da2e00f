/*
 * Answers permission questions that arrive over a local socket by putting alerts in front of the
 * user. The listener hands each line to answer() on its prompt queue; answer() parses it, posts
 * ask() to the main loop and blocks until a reply, the time-out or stop(). The two threads meet in
 * the shared wait state, whose mutex guards both the stop flag and the reply. Silence, a malformed
 * line or a presenter that is gone ends in a refusal. "Always Allow" takes a second alert and also
 * records the level in the policy file.
 */
#include "mcp/bridge/MCPApprovalService.h"

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/JsonInput.h"
#include "base/SystemLog.h"
#include "mcp/bridge/MCPPolicyStore.h"
#include "platform/AlertPresenter.h"

namespace orvex::mcp {

using nlohmann::json;

// Stopping the broker ends every wait for an answer at once.
struct MCPApprovalWaitState {
    // Guards `stopping` and also the reply slot of the request being answered, so one condition
    // variable can wake the waiter for either.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
};

namespace {

std::string encoded(const MCPApprovalResponse& response) {
    // The answer has to stay on one line, because the line feed added below ends it; dump()
    // escapes line feeds inside texts. The replace handler writes a substitute character for
    // invalid UTF-8, where the default would throw.
    return json{{"approved", response.approved}, {"reason", response.reason}}.dump(
               -1, ' ', false, json::error_handler_t::replace) +
           "\n";
}

// The arguments with their values, one a line, when the server sent them; else their names.
std::string shownParameters(const MCPApprovalRequest& request) {
    std::string text;
    if (!request.arguments.empty()) {
        for (const auto& argument : request.arguments) {
            text += "\n" + argument;
        }
        return text;
    }
    // The text follows "Parameters:" directly, hence the leading space: "cmd" and "cwd" become "
    // cmd, cwd".
    for (const auto& name : request.argKeys) {
        text += (text.empty() ? " " : ", ") + name;
    }
    return text.empty() ? " (none)" : text;
}

}  // namespace

// Within this class the answer only picks the wording of the "Always Allow" confirmation; it
// neither refuses nor permits a tool.
bool MCPApprovalService::isDangerous(const std::string& tool) {
    return tool == "run_shell" || tool == "shell_session" || tool == "launch_app" ||
           tool == "kill_app";
}

MCPApprovalService::MCPApprovalService(RunLoop& mainLoop, std::shared_ptr<AlertPresenter> presenter,
                                       const std::filesystem::path& supportDirectory,
                                       Options options)
    : mainLoop_(mainLoop),
      presenter_(std::move(presenter)),
      policyFile_(MCPApprovalPaths::policyFile(supportDirectory)),
      options_(options),
      waits_(std::make_shared<MCPApprovalWaitState>()) {
    MCPSocketListener::Options listener;
    listener.endpoint = MCPApprovalPaths::endpoint(supportDirectory);
    listener.component = "MCPApproval";
    listener.listeningText = "Approval broker listening at ";
    listener.rejectedText = "Rejected approval connection from another user";
    listener.queueLabel = "com.orvex.mcp-approval.prompts";
    listener.maxPending = maxPendingRequests;
    listener.socketTimeout = options_.socketTimeout;
    // A request beyond the limit is refused at once with a reason of its own, so the server can
    // tell a full queue from a user who said no.
    listener.busyAnswer = [](std::size_t, const LocalRequest&) {
        return encoded({false, "APPROVAL_BUSY: too many approval prompts are already waiting"});
    };
    listener.handle = [this](const LocalRequest& request) { return answer(request); };
    listener_ = std::make_unique<MCPSocketListener>(mainLoop_, std::move(listener));
}

MCPApprovalService::~MCPApprovalService() {
    // The waiting answer() is released first, then the listener goes, since its handler calls back
    // into this object and must not outlast the other members.
    stop();
    listener_.reset();
}

bool MCPApprovalService::start() {
    {
        std::lock_guard lock(waits_->mutex);
        // Cleared for a start after a stop; a flag left set would end each wait at once and refuse
        // every request unasked.
        waits_->stopping = false;
    }
    return listener_->start();
}

void MCPApprovalService::stop() {
    {
        std::lock_guard lock(waits_->mutex);
        // Set under the mutex, so that a waiter cannot test the flag, miss the notification and
        // then sleep until its time-out.
        waits_->stopping = true;
    }
    waits_->changed.notify_all();
    listener_->stop();
}

std::optional<MCPApprovalRequest> MCPApprovalService::readRequest(const LocalRequest& line) {
    const json decoded = parseOutsideJson(line.line);
    // The order of the tests matters: looking up "tool" is only valid once the value is known to
    // be an object. Everything besides "tool" is optional, and a member of the wrong type is
    // treated as absent.
    if (line.tooLong || decoded.is_discarded() || !decoded.is_object() ||
        !decoded.contains("tool") || !decoded["tool"].is_string()) {
        return std::nullopt;
    }
    MCPApprovalRequest request;
    request.tool = decoded["tool"].get<std::string>();
    if (const auto summary = decoded.find("summary");
        summary != decoded.end() && summary->is_string()) {
        request.summary = summary->get<std::string>();
    }
    // Keeps the strings of an array and skips its other elements: ["a", 1, "b"] gives "a" and "b".
    const auto texts = [&decoded](const char* member) {
        std::vector<std::string> values;
        if (const auto found = decoded.find(member); found != decoded.end() && found->is_array()) {
            for (const auto& value : *found) {
                if (value.is_string()) {
                    values.push_back(value.get<std::string>());
                }
            }
        }
        return values;
    };
    request.argKeys = texts("argKeys");
    request.arguments = texts("arguments");
    return request;
}

// Blocks its thread until the user answers, so it must not run on the main loop: the posted ask()
// could not start there before the wait ended.
std::string MCPApprovalService::answer(const LocalRequest& line) {
    const std::optional<MCPApprovalRequest> read = readRequest(line);
    if (!read) {
        return encoded({false, "invalid request"});
    }
    const MCPApprovalRequest& request = *read;

    struct Slot {
        std::optional<MCPApprovalResponse> response;
    };
    // Shared with the reply closure, because an answer may come after the wait has timed out and
    // this function has returned.
    auto slot = std::make_shared<Slot>();
    mainLoop_.post([this, request, slot, waits = waits_] {
        ask(request, [slot, waits](MCPApprovalResponse response) {
            {
                std::lock_guard lock(waits->mutex);
                slot->response = std::move(response);
            }
            waits->changed.notify_all();
        });
    });
    std::unique_lock lock(waits_->mutex);
    // The condition is tested before the first sleep, so a reply that came before the lock was
    // taken is not missed.
    waits_->changed.wait_for(lock, options_.promptTimeout,
                             [&] { return slot->response.has_value() || waits_->stopping; });
    // Reached without a reply after a time-out or a stop. A reply that is already there counts
    // even when the broker is stopping.
    if (!slot->response) {
        return encoded({false, "denied by user"});
    }
    return encoded(*slot->response);
}

void MCPApprovalService::ask(const MCPApprovalRequest& request,
                             std::function<void(MCPApprovalResponse)> answer) {
    // A prompt that waits for the user is logged with what it asks, and again with the answer,
    // so that an agent that seems stuck is seen to wait on someone.
    SystemLog::write("MCPApproval",
                     "Waiting for the user to allow “" + request.tool + "”: " + request.summary);
    // Wraps the caller's callback so that each way out of the alerts logs its reason before the
    // answer is passed on.
    auto reply = [tool = request.tool, answer = std::move(answer)](MCPApprovalResponse response) {
        SystemLog::write("MCPApproval", "“" + tool + "”: " + response.reason);
        answer(std::move(response));
    };
    AlertRequest alert;
    alert.style = AlertStyle::warning;
    alert.messageText = "Allow MCP tool “" + request.tool + "”?";
    alert.informativeText =
        "Cursor (or another MCP client) wants to run this tool on this computer.\n\n" +
        request.summary + "\n\nParameters:" + shownParameters(request);
    // The order fixes the indexes tested below: 0 allows once, 1 goes on to the confirmation, and
    // any other answer refuses.
    alert.buttonTitles = {"Allow Once", "Always Allow", "Deny"};

    // The presenter keeps this closure while the alert is on screen, so the closure holds the
    // presenter weakly: an alert never answered must not keep both alive for good.
    presenter_->present(alert, [weakPresenter = std::weak_ptr<AlertPresenter>(presenter_),
                                policyFile = policyFile_, notify = onPolicyDidChange,
                                tool = request.tool, reply](const AlertResponse& response) {
        if (response.buttonIndex == 0u) {
            reply({true, "approved once"});
            return;
        }
        if (response.buttonIndex != 1u) {
            reply({false, "denied by user"});
            return;
        }
        AlertRequest confirm;
        confirm.style = AlertStyle::warning;
        confirm.messageText = "Always allow “" + tool + "” for every agent, without asking?";
        confirm.informativeText =
            (isDangerous(tool)
                 ? "Warning: “" + tool +
                       "” lets agents run arbitrary commands and control apps on this computer "
                       "with "
                       "your full user privileges. Granting it permanently means any connected "
                       "agent can do so without asking you."
                 : "Any MCP client connected to Orvex Pro will be able to run “" + tool +
                       "” silently from now on.") +
            "\n\nYou can change this in the policy file " + policyFile.string() + ".";
        confirm.buttonTitles = {"Always Allow", "Cancel"};
        const auto presenter = weakPresenter.lock();
        if (!presenter) {
            reply({false, "denied by user"});
            return;
        }
        presenter->present(
            confirm, [policyFile, notify, tool, reply](const AlertResponse& confirmed) {
                // Cancelling refuses this call too; it does not fall back to allowing it once.
                if (confirmed.buttonIndex != 0u) {
                    reply({false, "always-allow cancelled"});
                    return;
                }
                // Loaded only now, not when the alert went up, so that levels changed in the file
                // while the user was deciding are kept.
                MCPPolicyStore store = MCPPolicyStore::load(policyFile).value_or(MCPPolicyStore{});
                store.tools[tool] = "always";
                try {
                    store.save(policyFile);
                } catch (const std::exception& error) {
                    // The user's answer still stands for this call; the file keeps asking next
                    // time.
                    SystemLog::write("MCPApproval",
                                     std::string("Cannot save the policy: ") + error.what());
                }
                // This is a copy of the callback taken when the first alert was presented, so the
                // closure does not need the service itself.
                if (notify) {
                    notify(MCPPolicyStore::kDidChangeNotification);
                }
                // Comes last, so that the attempt to save the level is over before the server
                // hears that the tool may run.
                reply({true, "approved always"});
            });
    });
}

}  // namespace orvex::mcp
