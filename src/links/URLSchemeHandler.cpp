/*
 * Decides what an orvex link may do and carries it out through callbacks set from outside.
 * handleURL() parses the link and picks the command by its host; every command but the editor
 * passes through actWithToken(), which acts at once on a valid token, otherwise asks the user if
 * it can, and else blocks. A confirmed request runs later, from the reply, through the same
 * closure that a token would have run directly. By then handleURL() has usually returned, so its
 * caller learns only that the request was waiting.
 */
#include "links/URLSchemeHandler.h"

#include <cstdint>
#include <limits>

#include "base/SystemLog.h"
#include "links/URLSchemeSecurity.h"

namespace orvex {
namespace {

// These descriptions follow "request to" in the log and "waiting for confirmation to" in the
// answer, so they begin with a verb in lower case.
constexpr const char* kStartDescription =
    "start the Orvex engine (enable all hotkeys and triggers)";
constexpr const char* kStopDescription = "stop the Orvex engine (disable all hotkeys and triggers)";

// An item written "name", one written "name=" and a missing one all count as not given, so
// "name=&id=5" goes by the identifier.
bool hasValue(const std::optional<std::string>& value) {
    return value && !value->empty();
}

std::optional<URLComponents> parseOrvexLink(std::string_view text) {
    auto link = URLComponents::parse(text);
    // The parser keeps the scheme as written, so these two spellings are accepted and others, such
    // as "ORVEX", are not.
    if (!link || (link->scheme != "orvex" && link->scheme != "Orvex")) {
        return std::nullopt;
    }
    return link;
}

}  // namespace

// The handler has to be owned by a shared_ptr, because the confirmation reply in actWithToken()
// finds it through weak_from_this(). The store must not be null, as checking a token dereferences
// it.
std::shared_ptr<URLSchemeHandler> URLSchemeHandler::create(
    std::shared_ptr<SecretStore> secretStore) {
    return std::shared_ptr<URLSchemeHandler>(new URLSchemeHandler(std::move(secretStore)));
}

bool URLSchemeHandler::isOrvexLink(std::string_view text) {
    return parseOrvexLink(text).has_value();
}

// Reads a decimal number from 0 to 4294967295 with an optional sign. "+7" gives 7 and "-0" gives
// 0, while "-7", "+", "7a" and empty text give nothing.
std::optional<EntityID> URLSchemeHandler::parseShortcutID(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so value is at most 4294967295 before the next one and at most
        // 42949672959 after it, far from overflowing 64 bits.
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::nullopt;
        }
    }
    // Minus zero is still zero; any other negative number is out of range.
    if (negative && value != 0) {
        return std::nullopt;
    }
    return static_cast<EntityID>(value);
}

// Looks at the name, then the identifier, then falls back to everything, in the same order as
// cancelRequest(), so that the user is asked about what would really be stopped.
std::string URLSchemeHandler::cancelDescription(const URLComponents& link) {
    if (auto name = link.firstValue("name"); hasValue(name)) {
        return "stop shortcut \"" + *name + "\"";
    }
    if (auto id = link.firstValue("id"); hasValue(id)) {
        return "stop shortcut #" + *id;
    }
    return "stop every running shortcut";
}

// Prefers the name as runRequest() does. The last text is for a link that names no shortcut, which
// runRequest() turns down if it gets that far.
std::string URLSchemeHandler::runDescription(const URLComponents& link) {
    if (auto name = link.firstValue("name"); hasValue(name)) {
        return "run shortcut \"" + *name + "\"";
    }
    if (auto id = link.firstValue("id"); hasValue(id)) {
        return "run shortcut #" + *id;
    }
    return "run a shortcut";
}

URLOutcome URLSchemeHandler::handleURL(std::string_view url) {
    const auto link = parseOrvexLink(url);
    if (!link) {
        return {false, "not an orvex link"};
    }
    // A link without "//", such as "orvex:run", has no host and ends at the unknown command answer
    // below.
    const std::string host = link->host.value_or("");
    if (host == "run") {
        // The closure keeps its own copy of the link, since a confirmation may arrive after this
        // function has returned and its link is gone.
        return actWithToken(
            *link, runDescription(*link),
            [link = *link](URLSchemeHandler& handler) { return handler.runRequest(link); });
    }
    if (host == "editor") {
        if (!onOpenEditor) {
            return {false,
                    "there is no editor on this system to open: edit the document file "
                    "(DataStore.json) and check it with \"orvex check\""};
        }
        onOpenEditor(std::string(url));
        return {true, "opened the editor"};
    }
    if (host == "start") {
        return actWithToken(*link, kStartDescription, [](URLSchemeHandler& handler) {
            if (handler.onStart) {
                handler.onStart();
            }
            return URLOutcome{true, "started the engine"};
        });
    }
    if (host == "stop") {
        return actWithToken(*link, kStopDescription, [](URLSchemeHandler& handler) {
            if (handler.onStop) {
                handler.onStop();
            }
            return URLOutcome{true, "stopped the engine"};
        });
    }
    if (host == "cancel") {
        return actWithToken(
            *link, cancelDescription(*link),
            [link = *link](URLSchemeHandler& handler) { return handler.cancelRequest(link); });
    }
    return {false, "unknown link command \"" + host + "\" (run, cancel, start, stop, editor)"};
}

// The action gets the handler as an argument instead of capturing it, so a request that waits for
// the user neither keeps the handler alive nor points to one that is gone.
URLOutcome URLSchemeHandler::actWithToken(const URLComponents& link, const std::string& description,
                                          std::function<URLOutcome(URLSchemeHandler&)> action) {
    // A link without a token fails here just as one with a wrong token does.
    if (URLSchemeSecurity::validateRunToken(*secretStore_, link.firstValue("token"))) {
        return action(*this);
    }
    // Tested before the request is listed as pending, so one that nobody could answer takes up no
    // place. When canConfirm is not set, asking is taken to be possible.
    if (onConfirmRun && canConfirm && !canConfirm()) {
        SystemLog::write(kLogComponent, "Blocked orvex:// request to " + description +
                                            " — missing or invalid token, and no alert can be "
                                            "shown to ask");
        return {false, "blocked: missing or invalid token, and no alert can be shown to ask"};
    }
    if (onConfirmRun) {
        // Each waiting confirmation is an alert on the user's screen: a flood of links must not
        // pile them up. A request already waiting, or one past the limit, is refused.
        if (pendingConfirmations_.contains(description) ||
            pendingConfirmations_.size() >= kMaxPendingConfirmations) {
            // A repeated request is reported as such even when the limit is reached as well.
            const std::string reason = pendingConfirmations_.contains(description)
                                           ? "the same request already waits for confirmation"
                                           : "too many requests wait for confirmation";
            SystemLog::write(kLogComponent,
                             "Refused orvex:// request to " + description + " — " + reason);
            return {false, "refused: " + reason};
        }
        // Listed before asking, because the reply may come from within onConfirmRun itself; listed
        // afterwards, the entry would stay and block that request from then on.
        pendingConfirmations_.insert(description);
        onConfirmRun(description, [weak = weak_from_this(), action, description](bool allowed) {
            auto handler = weak.lock();
            if (!handler) {
                return;
            }
            // Removed whatever the user answered, and before the action runs, so the same request
            // can be asked about again.
            handler->pendingConfirmations_.erase(description);
            if (allowed) {
                action(*handler);
            }
        });
        // Success here means that the question was passed on, not that the action ran.
        return {true, "waiting for confirmation to " + description};
    }
    // The description may quote a shortcut name taken from the link; the system log escapes its
    // control characters, so that a link cannot forge further lines.
    SystemLog::write(kLogComponent,
                     "Blocked orvex:// request to " + description + " — missing or invalid token");
    return {false, "blocked: missing or invalid token"};
}

// A name wins over an identifier when the link has both. The callback returns nothing when it
// started nothing, and that becomes the "no such shortcut" answer.
URLOutcome URLSchemeHandler::runRequest(const URLComponents& link) {
    std::optional<std::string> started;
    std::string asked;
    if (auto name = link.firstValue("name"); hasValue(name)) {
        asked = "\"" + *name + "\"";
        if (onRunByName) {
            started = onRunByName(*name);
        }
    } else if (auto idText = link.firstValue("id"); hasValue(idText)) {
        asked = "#" + *idText;
        // An identifier that does not parse leaves started empty, so it is answered like one that
        // no shortcut has.
        if (auto id = parseShortcutID(*idText); id && onRunByID) {
            started = onRunByID(*id);
        }
    } else {
        return {false, "the link names no shortcut (add name=NAME or id=ID)"};
    }
    if (!started) {
        return {false, "no such shortcut " + asked};
    }
    // Quotes what the callback returned, not the text of the link, so a link by identifier is
    // answered with more than its number.
    return {true, "ran \"" + *started + "\""};
}

URLOutcome URLSchemeHandler::cancelRequest(const URLComponents& link) {
    if (auto name = link.firstValue("name"); hasValue(name)) {
        if (!onStopRunsByName || !onStopRunsByName(*name)) {
            return {false, "no such shortcut \"" + *name + "\""};
        }
        return {true, "stopped the runs of \"" + *name + "\""};
    }
    if (auto idText = link.firstValue("id"); hasValue(idText)) {
        // A broken identifier stops nothing rather than everything.
        const auto id = parseShortcutID(*idText);
        // Returns here so that a broken identifier cannot reach the stop-everything branch at the
        // end.
        if (!id) {
            return {false, "no such shortcut #" + *idText};
        }
        if (onStopRunsByID) {
            onStopRunsByID(*id);
        }
        return {true, "stopped the runs of #" + *idText};
    }
    if (onStopAllRuns) {
        onStopAllRuns();
    }
    return {true, "stopped every run"};
}

}  // namespace orvex
