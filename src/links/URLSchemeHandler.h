#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "links/URLComponents.h"
#include "model/EntityID.h"
#include "platform/SecretStore.h"

namespace orvex {

// What a link did, in words for whoever handed it over: "ran \"Mail\"", "waiting for
// confirmation to run shortcut \"Mail\"", "no such shortcut \"Mial\"".
struct URLOutcome {
    // Whether the link did what it asked, or now waits for the user to allow it.
    bool acted = false;
    std::string text;
};

// Turns "orvex://" links into engine requests: run a shortcut by name or identifier, start or
// stop the engine, stop the runs of one shortcut or every run ("orvex://cancel", with "name" or
// "id" as a run link has them, or neither for every run), open the editor. Links that act must
// carry the run token; without it they act only once the user has confirmed, and are blocked when
// nobody can be asked.
//
// Threads: belongs to the main loop. handleURL() runs there and calls the callbacks synchronously;
// the confirmation's reply must come back on the main loop too. Keep it in a shared_ptr: the reply
// holds the handler weakly and does nothing once it is gone.
class URLSchemeHandler : public std::enable_shared_from_this<URLSchemeHandler> {
  public:
    static constexpr std::string_view kLogComponent = "URLScheme";
    // Links waiting for the user's confirmation at once; one per distinct request.
    static constexpr std::size_t kMaxPendingConfirmations = 8;

    // The secret store that holds the run token.
    static std::shared_ptr<URLSchemeHandler> create(std::shared_ptr<SecretStore> secretStore);

    // All empty until the engine installs them as it starts. The run requests answer the name
    // of the shortcut they started, or nothing when no shortcut matches; a stop request by name
    // answers whether a shortcut matched.
    std::function<std::optional<std::string>(const std::string& name)> onRunByName;
    std::function<std::optional<std::string>(EntityID shortcutID)> onRunByID;
    std::function<void(const std::string& url)> onOpenEditor;
    std::function<void()> onStart;
    std::function<void()> onStop;
    std::function<bool(const std::string& name)> onStopRunsByName;
    std::function<void(EntityID shortcutID)> onStopRunsByID;
    std::function<void()> onStopAllRuns;
    std::function<void(const std::string& description, std::function<void(bool allowed)> reply)>
        onConfirmRun;
    // Whether a confirmation can reach the user now; without it, one is assumed to.
    std::function<bool()> canConfirm;

    // Acts on one link and says what it did; anything that is not an "orvex://" command does
    // nothing.
    URLOutcome handleURL(std::string_view url);

    // Whether `text` is a link this handler reads at all (the scheme "orvex" or "Orvex").
    static bool isOrvexLink(std::string_view text);
    // An unsigned 32-bit decimal number with an optional sign; nothing for anything else.
    static std::optional<EntityID> parseShortcutID(std::string_view text);
    // What a run link asks for, in the words of the confirmation.
    static std::string runDescription(const URLComponents& link);
    // What a cancel link asks for, in the words of the confirmation.
    static std::string cancelDescription(const URLComponents& link);

  private:
    explicit URLSchemeHandler(std::shared_ptr<SecretStore> secretStore)
        : secretStore_(std::move(secretStore)) {}

    // Acts at once when the link's token is right, else asks the user, else logs the block.
    URLOutcome actWithToken(const URLComponents& link, const std::string& description,
                            std::function<URLOutcome(URLSchemeHandler&)> action);
    URLOutcome runRequest(const URLComponents& link);
    URLOutcome cancelRequest(const URLComponents& link);

    std::shared_ptr<SecretStore> secretStore_;
    // The descriptions of the requests whose confirmation is on screen.
    std::set<std::string> pendingConfirmations_;
};

}  // namespace orvex
