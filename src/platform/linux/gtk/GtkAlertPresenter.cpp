/*
 * Shows alerts one at a time, with a queue on the main thread and the GTK dialogs on the GLib loop
 * thread. The front alert moves from the queue to shown_ and is posted to the loop thread, which
 * builds its dialog. The dialog's answer is posted back to the main loop, where the caller's
 * callback runs and the next alert follows. The alert's id ties the two sides together, so an
 * answer or dismissal that comes too late matches nothing and is dropped.
 */
#include "platform/linux/gtk/GtkAlertPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <utility>

#include "base/Executor.h"
#include "platform/AlertButtons.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/gtk/GtkStartup.h"

namespace orvex {
namespace {

using Answer = std::function<void(AlertResponse)>;

// What the signal handlers need of one dialog. The request is kept so that the alert can still be
// answered if the display is lost.
struct DialogState {
    AlertPresenter::AlertID id = 0;
    AlertRequest request;
    std::optional<size_t> cancel;
    Answer answer;
};

struct ShownDialog {
    GtkWidget* dialog = nullptr;
    // Owned by the dialog's signal handlers, so it lives as long as the dialog.
    DialogState* state = nullptr;
};

// The dialogs on screen, by alert. Touched only on the loop thread.
std::map<AlertPresenter::AlertID, ShownDialog>& dialogs() {
    static std::map<AlertPresenter::AlertID, ShownDialog> shown;
    return shown;
}

// The X server took the dialogs on screen with it: nobody saw them through, so each is answered
// as an alert nobody can see.
void answerLostDialogs() {
    // The map is emptied first, so a response emitted while the dialogs are destroyed finds no
    // entry and cannot answer a second time.
    const auto shown = std::exchange(dialogs(), {});
    for (const auto& [id, entry] : shown) {
        // Answered before the destroy, which disconnects the handlers and with them releases the
        // state.
        entry.state->answer(answerUnseen(entry.state->request, "the X server went away"));
        gtk_widget_destroy(entry.dialog);
    }
}

GtkMessageType messageType(AlertStyle style) {
    switch (style) {
        case AlertStyle::warning:
            return GTK_MESSAGE_WARNING;
        case AlertStyle::critical:
            return GTK_MESSAGE_ERROR;
        case AlertStyle::informational:
            break;
    }
    return GTK_MESSAGE_INFO;
}

// Response ids from 0 up are button indices, so 1 means the second button. GTK's own ids are
// negative, such as the one for a closed window, and leave buttonIndex unset.
void onResponse(GtkDialog* dialog, gint response, gpointer data) {
    auto* state = static_cast<DialogState*>(data);
    const auto found = dialogs().find(state->id);
    if (found == dialogs().end() || found->second.dialog != GTK_WIDGET(dialog)) {
        return;
    }
    // Erased before the destroy, so that the dialog is answered once at most.
    dialogs().erase(found);
    AlertResponse answer;
    if (response >= 0) {
        answer.buttonIndex = static_cast<size_t>(response);
    }
    state->answer(answer);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Escape: the cancel button's answer when the alert has one; otherwise the dialog closes
// without a button, as closing its window would.
void onClose(GtkDialog* dialog, gpointer data) {
    const auto* state = static_cast<DialogState*>(data);
    if (state->cancel) {
        // Keeps GTK's default handler from closing the window; the cancel button's index then goes
        // through onResponse() like a click.
        g_signal_stop_emission_by_name(dialog, "close");
        gtk_dialog_response(dialog, static_cast<gint>(*state->cancel));
    }
}

// Builds and shows one alert. Loop thread only.
void showDialog(AlertPresenter::AlertID id, const AlertRequest& request, Answer answer) {
    // Without a display no dialog is made and the alert is answered here; that answer still
    // travels through the main loop.
    if (const std::optional<std::string> problem = startGtk()) {
        answer(answerUnseen(request, *problem));
        return;
    }
    // A static initializer runs once, so the loss handler is registered with the first dialog and
    // not again for later ones.
    static const uint64_t watch = watchGtkDisplayLoss(answerLostDialogs);
    (void)watch;
    std::vector<std::string> titles = request.buttonTitles;
    // The copy records the buttons really shown. An alert without titles gets "OK", and the cancel
    // index and the answer on a lost display are worked out from that.
    AlertRequest shown = request;
    if (titles.empty()) {
        titles.emplace_back("OK");
        shown.buttonTitles = titles;
    }
    // The text is passed through "%s", so a percent sign in it is shown and not read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(request.style),
                               GTK_BUTTONS_NONE, "%s", request.messageText.c_str());
    if (!request.informativeText.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 request.informativeText.c_str());
    }
    gtk_window_set_title(GTK_WINDOW(dialog), request.messageText.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    for (size_t index = 0; index < titles.size(); ++index) {
        // No mnemonics: a title is shown as the caller wrote it, underscores included.
        GtkWidget* button = gtk_button_new_with_label(titles[index].c_str());
        gtk_widget_set_can_default(button, TRUE);
        // The button's position is its response id, which onResponse() turns back into the index.
        gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, static_cast<gint>(index));
        gtk_widget_show(button);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    // Owned by the "response" connection, whose notifier deletes it; the "close" connection and
    // the map only borrow the pointer.
    auto* state = new DialogState{id, shown, cancelButtonIndex(shown), std::move(answer)};
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(onResponse), state,
        [](gpointer data, GClosure*) { delete static_cast<DialogState*>(data); }, GConnectFlags{});
    g_signal_connect(dialog, "close", G_CALLBACK(onClose), state);
    // Entered before the dialog is shown, since onResponse() ignores a dialog that is not in the
    // map.
    dialogs()[id] = {dialog, state};
    gtk_widget_show(dialog);
    // Return presses the focused button, so the default one starts with the focus.
    GtkWidget* first = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0);
    gtk_widget_grab_focus(first);
    gtk_widget_grab_default(first);
    gtk_window_present(GTK_WINDOW(dialog));
}

// Removes a dialog without answering it, as dismiss() sends the answer itself. If the user has
// already answered, the id is gone and nothing happens.
void takeDown(AlertPresenter::AlertID id) {
    const auto found = dialogs().find(id);
    if (found != dialogs().end()) {
        GtkWidget* dialog = found->second.dialog;
        dialogs().erase(found);
        gtk_widget_destroy(dialog);
    }
}

}  // namespace

GtkAlertPresenter::GtkAlertPresenter(Executor& mainLoop, std::shared_ptr<GlibLoopThread> loopThread)
    : mainLoop_(mainLoop), loopThread_(std::move(loopThread)) {}

// Only the dialog on screen needs taking down. The callbacks of the shown and the waiting alerts
// are dropped without being called.
GtkAlertPresenter::~GtkAlertPresenter() {
    if (shown_ && loopThread_->isRunning()) {
        loopThread_->post([id = shown_->id] { takeDown(id); });
    }
}

void GtkAlertPresenter::present(const AlertRequest& request,
                                std::function<void(const AlertResponse&)> onAnswered) {
    presentDismissible(request, std::move(onAnswered));
}

std::optional<AlertPresenter::AlertID> GtkAlertPresenter::presentDismissible(
    const AlertRequest& request, std::function<void(const AlertResponse&)> onAnswered) {
    const AlertID id = ++lastId_;
    waiting_.push_back({id, request, std::move(onAnswered)});
    // With an alert already shown, answered() will start the next one. Two calls in a row may both
    // post; the second task then finds shown_ set and does nothing.
    if (!shown_) {
        // Later, so that no answer (not even one without a display) arrives inside present().
        mainLoop_.post([weak = weak_from_this()] {
            if (auto self = weak.lock(); self && !self->shown_) {
                self->showNext();
            }
        });
    }
    return id;
}

void GtkAlertPresenter::dismiss(AlertID alert) {
    if (shown_ && shown_->id == alert) {
        // The dialog goes away on its own thread while the empty answer is posted to the main
        // loop. If a click crosses with it, whichever reaches answered() first counts and the
        // other no longer matches.
        loopThread_->post([alert] { takeDown(alert); });
        mainLoop_.post([weak = weak_from_this(), alert] {
            if (auto self = weak.lock()) {
                self->answered(alert, AlertResponse{});
            }
        });
        return;
    }
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [alert](const Waiting& entry) { return entry.id == alert; });
    if (found != waiting_.end()) {
        auto onAnswered = std::move(found->onAnswered);
        waiting_.erase(found);
        // Posted so that the callback does not run inside dismiss(). The task holds the callback
        // alone and runs even if the presenter is gone by then.
        mainLoop_.post([onAnswered = std::move(onAnswered)] { onAnswered(AlertResponse{}); });
    }
}

void GtkAlertPresenter::showNext() {
    if (waiting_.empty()) {
        return;
    }
    // Callers make sure that shown_ is empty, as this overwrites it.
    shown_ = std::move(waiting_.front());
    waiting_.pop_front();
    const AlertID id = shown_->id;
    // The dialog reports back to the main loop; a presenter gone by then hears nothing.
    Answer answer = [weak = weak_from_this(), &mainLoop = mainLoop_, id](AlertResponse response) {
        mainLoop.post([weak, id, response] {
            if (auto self = weak.lock()) {
                self->answered(id, response);
            }
        });
    };
    // The loop thread gets its own copy of the request, so the main thread may reset shown_ while
    // the dialog is still being built.
    loopThread_->post([id, request = shown_->request, answer = std::move(answer)]() mutable {
        showDialog(id, request, std::move(answer));
    });
}

void GtkAlertPresenter::answered(AlertID id, AlertResponse response) {
    if (!shown_ || shown_->id != id) {
        return;
    }
    // The callback is taken out and shown_ cleared before the call, so the callback may itself
    // present or dismiss alerts. The posted tasks that lead here hold a shared_ptr, which keeps
    // the presenter alive even if the callback drops the last other one.
    auto onAnswered = std::move(shown_->onAnswered);
    shown_.reset();
    onAnswered(response);
    // shown_ is checked again because the callback may have led to another alert being shown.
    if (!waiting_.empty() && !shown_) {
        showNext();
    }
}

}  // namespace orvex
