#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

enum class AlertStyle { informational, warning, critical };

struct AlertRequest {
    std::string messageText{};
    std::string informativeText{};
    // In order; the first is the default button. None gives a single "OK".
    std::vector<std::string> buttonTitles{};
    AlertStyle style = AlertStyle::informational;
    bool operator==(const AlertRequest&) const = default;
};

struct AlertResponse {
    // The index in buttonTitles of the button that closed the alert; nothing when it was closed
    // some other way (the window closed, the session ended).
    std::optional<size_t> buttonIndex{};
    bool operator==(const AlertResponse&) const = default;
};

// Modal alerts that ask the user a question. Present on the main thread; the answer arrives later
// on the main loop, never inside present(). Alerts are shown one at a time, in the order they were
// presented: a second alert waits until the first is answered. A worker thread that needs the
// answer posts the request to the main loop and waits for the answer callback.
class AlertPresenter {
  public:
    virtual ~AlertPresenter() = default;

    virtual void present(const AlertRequest& request,
                         std::function<void(const AlertResponse&)> onAnswered) = 0;

    // An alert shown by presentDismissible(), for dismiss().
    using AlertID = uint64_t;
    // Shows the alert as present() does, for a question that may stop standing before the user
    // answers it, and returns what dismiss() takes. A presenter that cannot take an alert back
    // returns nothing, and the alert waits for the user.
    virtual std::optional<AlertID> presentDismissible(
        const AlertRequest& request, std::function<void(const AlertResponse&)> onAnswered) {
        present(request, std::move(onAnswered));
        return std::nullopt;
    }
    // Takes the alert off the screen, or out of the alerts still waiting to be shown, as if it
    // were closed without a button: its callback gets no button index. Nothing happens for an
    // alert already answered.
    virtual void dismiss(AlertID alert) { (void)alert; }
    // Whether an alert presented now can reach the user. A presenter without a screen answers
    // every alert at once with no button, so a caller that would otherwise say "waiting for the
    // user" can say at once that nobody can be asked.
    virtual bool canAsk() const { return true; }
};

}  // namespace orvex
