#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "platform/AlertPresenter.h"

namespace orvex {

class Executor;
class GlibLoopThread;

// Alerts as modal GTK 3 dialogs. The presenter's queue lives on the main thread; each dialog is
// built, shown and destroyed on the GLib loop thread, and its answer crosses back to the main
// loop as a posted task. The buttons stand in the callers' order, Return presses the first (the
// default) and Escape the cancel button. When GTK cannot open the display an alert is answered
// with its cancel button and the log says why. Main thread only.
class GtkAlertPresenter final : public AlertPresenter,
                                public std::enable_shared_from_this<GtkAlertPresenter> {
  public:
    GtkAlertPresenter(Executor& mainLoop, std::shared_ptr<GlibLoopThread> loopThread);
    ~GtkAlertPresenter() override;

    void present(const AlertRequest& request,
                 std::function<void(const AlertResponse&)> onAnswered) override;
    std::optional<AlertID> presentDismissible(
        const AlertRequest& request, std::function<void(const AlertResponse&)> onAnswered) override;
    void dismiss(AlertID alert) override;

  private:
    struct Waiting {
        AlertID id = 0;
        AlertRequest request;
        std::function<void(const AlertResponse&)> onAnswered;
    };
    void showNext();
    void answered(AlertID id, AlertResponse response);

    Executor& mainLoop_;
    std::shared_ptr<GlibLoopThread> loopThread_;
    std::deque<Waiting> waiting_;
    std::optional<Waiting> shown_;
    AlertID lastId_ = 0;
};

}  // namespace orvex
