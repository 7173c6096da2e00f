#pragma once

#include <map>
#include <memory>
#include <optional>

#include "base/RunLoop.h"
#include "platform/PanelHost.h"

namespace orvex {

class GlibLoopThread;

// Palettes as GTK 3 windows: undecorated (the content's top strip carries the title and the
// close button), kept above other windows at the floating level, and never taking the keyboard
// focus, so the application the user works in keeps it while a button is clicked. The host keeps
// each panel's frame, content and visibility on the main thread, so queries need no round trip;
// the windows themselves are built and changed on the GLib loop thread by posted tasks, and
// clicks come back to the main loop as posted tasks. When no X server answers (not yet, or no
// more: the windows go with a server that goes away), the host looks for one every
// `reconnectInterval` on the loop's clock and puts back the palettes that are showing. Main
// thread only.
class GtkPanelHost final : public PanelHost, public std::enable_shared_from_this<GtkPanelHost> {
  public:
    GtkPanelHost(RunLoop& mainLoop, std::shared_ptr<GlibLoopThread> loopThread);
    ~GtkPanelHost() override;

    static constexpr Duration reconnectInterval = std::chrono::seconds(3);

    PanelId createPanel(const PanelOptions& options) override;
    void setContent(PanelId panel, const PanelContent& content) override;
    void setFrame(PanelId panel, const Rect& frame) override;
    std::optional<Rect> frame(PanelId panel) const override;
    void show(PanelId panel) override;
    void hide(PanelId panel) override;
    bool isVisible(PanelId panel) const override;
    void close(PanelId panel) override;
    std::vector<ScreenInfo> screens() const override;

    // The windows' side, owned by the loop thread.
    class Windows;

  private:
    struct Record {
        PanelOptions options;
        PanelContent content;
        Rect frame;
        bool visible = false;
    };
    // Runs `change` on the panel's window on the loop thread.
    void onWindows(std::function<void(Windows&)> change);
    void closedByUser(PanelId panel);
    void moved(PanelId panel, Rect frame);
    // The windows could not be made (no X server answers yet) or went away with their server:
    // the palettes showing are put back once a server answers.
    void windowsMissing();
    void restoreShowing();

    RunLoop& mainLoop_;
    std::shared_ptr<GlibLoopThread> loopThread_;
    std::shared_ptr<Windows> windows_;
    std::map<PanelId, Record> panels_;
    PanelId lastId_ = 0;
    std::optional<TimerHandle> restoreTimer_;
};

}  // namespace orvex
