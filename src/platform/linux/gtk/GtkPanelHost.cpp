/*
 * Shows palettes as GTK windows while the main thread keeps its own record of them. A public call
 * first updates the panel's record, then posts a task that changes the matching GTK window on the
 * loop thread. Clicks, moves and closes travel the other way: a signal handler copies what it
 * needs and posts it to the host. When GTK has no display, the window side reports it, and the
 * host retries on a timer, handing over a snapshot of the showing records until the windows are
 * rebuilt.
 */
#include "platform/linux/gtk/GtkPanelHost.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Executor.h"
#include "base/SystemLog.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/gtk/GtkStartup.h"
#include "platform/linux/gtk/PaletteButtonTitle.h"

namespace orvex {
namespace {

// The top strip of a palette's content that carries its title and close button, and drags it.
constexpr int kTitleStrip = 22;
// Side of the square close button, and also the margin left free on both sides of the title so
// that it stays centred.
constexpr int kCloseSize = 18;

// Rounds to the nearest pixel, halves away from zero: 10.4 gives 10, 10.5 gives 11 and -10.5 gives
// -11.
int pixels(double points) {
    return static_cast<int>(std::lround(points));
}

// A palette's buttons take exactly the frames the layout gives them; the theme's minimum sizes
// and padding would otherwise grow them over their neighbours.
void styleButtons() {
    // Once per screen: GTK makes a new one when it comes back on a new X server.
    GdkScreen* screen = gdk_screen_get_default();
    constexpr const char* kStyled = "orvex-palette-buttons";
    // The mark sits on the screen object itself rather than in a static flag, so a new screen
    // arrives without it and gets the style too.
    if (g_object_get_data(G_OBJECT(screen), kStyled) != nullptr) {
        return;
    }
    g_object_set_data(G_OBJECT(screen), kStyled, GINT_TO_POINTER(1));
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "button.orvex-palette { min-height: 0; min-width: 0; padding: 0 2px; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so ours can go.
    g_object_unref(css);
}

// The displays as GDK knows them, the main one first. Loop thread only.
std::vector<ScreenInfo> gtkScreens() {
    std::vector<ScreenInfo> result;
    // A value from startGtk() is the reason it failed, so a true test here means GTK is down and
    // the list stays empty.
    if (startGtk()) {
        return result;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, index);
        GdkRectangle area;
        GdkRectangle work;
        gdk_monitor_get_geometry(monitor, &area);
        gdk_monitor_get_workarea(monitor, &work);
        // GDK may name no primary monitor; the first one then counts as the main one, so a list
        // that isn't empty still has one at its front.
        ScreenInfo screen{makeRect(area.x, area.y, area.width, area.height),
                          makeRect(work.x, work.y, work.width, work.height),
                          static_cast<double>(gdk_monitor_get_scale_factor(monitor)),
                          monitor == primary || (primary == nullptr && index == 0)};
        // The main screen comes first.
        result.insert(screen.isMain ? result.begin() : result.end(), screen);
    }
    return result;
}

}  // namespace

// The GTK half of the host. It is constructed by the host's first task request, but its methods
// run inside tasks posted to the loop thread, so its map needs no lock.
class GtkPanelHost::Windows {
  public:
    // What a palette needs to be shown again from nothing.
    struct Showing {
        PanelId id = 0;
        PanelOptions options;
        PanelContent content;
        Rect frame;
    };

    // The host owns this object, so it is held weakly here; a shared pointer back would keep both
    // alive for good.
    Windows(Executor& mainLoop, std::weak_ptr<GtkPanelHost> host)
        : mainLoop_(mainLoop), host_(std::move(host)) {}

    ~Windows() {
        // The watch's callback captures `this`, so it has to be removed before the object goes.
        if (watch_) {
            unwatchGtkDisplayLoss(*watch_);
        }
        destroyAll();
    }

    // Builds the window without showing it. When GTK is down no entry is stored, which is how
    // show() later knows that it must build the window.
    void create(PanelId id, const PanelOptions& options) {
        if (const std::optional<std::string> problem = startGtk()) {
            // Logged once per outage, however many palettes are asked for; displayLost() clears
            // the flag.
            if (!reported_) {
                reported_ = true;
                SystemLog::write("Palettes", "Palettes stay hidden: " + *problem);
            }
            toHost([](GtkPanelHost& host) { host.windowsMissing(); });
            return;
        }
        // One watch serves every palette and stays registered across lost displays, so it is made
        // on the first successful start alone.
        if (!watch_) {
            watch_ = watchGtkDisplayLoss([this] { displayLost(); });
        }
        styleButtons();
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
        if (options.nonActivating) {
            // Clicks reach the buttons while the focus stays with the user's application.
            gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
            gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
        }
        if (options.level != PanelLevel::normal) {
            gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
        }
        if (options.visibleOnAllSpaces) {
            gtk_window_stick(GTK_WINDOW(window));
        }
        // Opacity is left alone at 1.0 and above; a negative alpha such as -0.5 becomes 0.0.
        if (options.alpha < 1.0) {
            gtk_widget_set_opacity(window, std::max(0.0, options.alpha));
        }
        // GtkFixed has no GDK window of its own to receive button presses, so an event box around
        // it catches those for dragging.
        GtkWidget* events = gtk_event_box_new();
        GtkWidget* fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(events), fixed);
        gtk_container_add(GTK_CONTAINER(window), events);
        // One Place serves three handlers, but just this first connection deletes it, when the
        // event box goes with its window. Giving the other two a destroy notifier as well would
        // free it twice.
        auto* place = new Place{this, id};
        g_signal_connect_data(
            events, "button-press-event", G_CALLBACK(onPress), place,
            [](gpointer data, GClosure*) { delete static_cast<Place*>(data); }, GConnectFlags{});
        g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), place);
        g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), place);
        // The input shape belongs to the GDK window, which doesn't exist before the widget is
        // realized.
        if (options.ignoresMouseEvents) {
            g_signal_connect(window, "realize", G_CALLBACK(passMouseThrough), nullptr);
        }
        gtk_window_move(GTK_WINDOW(window), pixels(options.frame.origin.x),
                        pixels(options.frame.origin.y));
        windows_[id] = {window, fixed, options};
        resize(windows_[id], options.frame.size);
    }

    // Replaces the whole content instead of updating it. Without a window nothing happens here:
    // the host's record keeps the content, and show() passes it in again.
    void setContent(PanelId id, const PanelContent& content) {
        auto* window = find(id);
        if (window == nullptr) {
            return;
        }
        // Destroying a child also drops its signal closures, whose notifiers free the Click or
        // Place they were given.
        gtk_container_foreach(
            GTK_CONTAINER(window->fixed),
            [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
        if (window->options.hasTitleBar) {
            GtkWidget* title = gtk_label_new(window->options.title.c_str());
            gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
            // For content 200 wide the title gets 200 - 36 = 164 pixels, starting at 18. Content
            // 30 wide would give -6, which GTK doesn't accept as a size, so 1 is the least.
            gtk_widget_set_size_request(
                title, std::max(1, pixels(content.size.width) - 2 * kCloseSize), kTitleStrip);
            gtk_fixed_put(GTK_FIXED(window->fixed), title, kCloseSize, 0);
        }
        if (window->options.hasCloseButton) {
            GtkWidget* close = gtk_button_new_with_label("×");
            gtk_style_context_add_class(gtk_widget_get_style_context(close), "orvex-palette");
            gtk_widget_set_can_focus(close, FALSE);
            gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
            gtk_widget_set_size_request(close, kCloseSize, kCloseSize);
            gtk_fixed_put(GTK_FIXED(window->fixed), close, 2, 2);
            // The button needs a Place of its own: it is destroyed at the next content change,
            // while the window's Place must live on.
            auto* place = new Place{this, id};
            g_signal_connect_data(
                close, "clicked", G_CALLBACK(onCloseClicked), place,
                [](gpointer data, GClosure*) { delete static_cast<Place*>(data); },
                GConnectFlags{});
        }
        // Button frames count from the content's top left corner, title strip included; nothing is
        // added for the strip. An origin of (10.4, 30.5) lands at (10, 31).
        for (const PanelButton& shown : content.buttons) {
            GtkWidget* button = gtk_button_new_with_label(shown.title.c_str());
            gtk_style_context_add_class(gtk_widget_get_style_context(button), "orvex-palette");
            gtk_widget_set_can_focus(button, FALSE);
            if (!shown.toolTip.empty()) {
                gtk_widget_set_tooltip_text(button, shown.toolTip.c_str());
            }
            gtk_widget_set_size_request(button, pixels(shown.frame.size.width),
                                        pixels(shown.frame.size.height));
            // The style class has to be on the button by now, because the fitting subtracts the
            // button's padding and border from its frame to find the room for the text.
            if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(button)); GTK_IS_LABEL(label)) {
                fitPaletteButtonTitle(button, label, shown.title, shown.fontSize,
                                      pixels(shown.frame.size.width),
                                      pixels(shown.frame.size.height));
            }
            gtk_fixed_put(GTK_FIXED(window->fixed), button, pixels(shown.frame.origin.x),
                          pixels(shown.frame.origin.y));
            auto* click = new Click{this, id, shown.identifier, shown.tag};
            g_signal_connect_data(
                button, "clicked", G_CALLBACK(onClicked), click,
                [](gpointer data, GClosure*) { delete static_cast<Click*>(data); },
                GConnectFlags{});
        }
        resize(*window, content.size);
        // Shows the new children but not the window, so changing the content of a hidden palette
        // doesn't make it appear.
        gtk_widget_show_all(window->fixed);
    }

    void setFrame(PanelId id, const Rect& frame) {
        if (auto* window = find(id)) {
            gtk_window_move(GTK_WINDOW(window->window), pixels(frame.origin.x),
                            pixels(frame.origin.y));
            resize(*window, frame.size);
        }
    }

    // A panel whose window could not be made when it was created (GTK was not up yet) gets it
    // now, with what it holds by now.
    void show(PanelId id, const PanelOptions& options, const PanelContent& content,
              const Rect& frame) {
        if (find(id) == nullptr) {
            create(id, options);
            setContent(id, content);
            setFrame(id, frame);
        }
        // Looked up again because create() may have failed; it has then told the host, which
        // retries later, and there is nothing to show now.
        if (auto* window = find(id)) {
            // Placed again before showing: a window manager may have forgotten the position of
            // a window that was off screen.
            gtk_window_move(GTK_WINDOW(window->window), pixels(frame.origin.x),
                            pixels(frame.origin.y));
            gtk_widget_show_all(window->window);
            // Raising needs the GDK window, which surely exists only after the window has been
            // shown.
            if (window->options.level != PanelLevel::normal) {
                gdk_window_raise(gtk_widget_get_window(window->window));
            }
        }
    }

    // The window and its entry stay, so the next show() needs no rebuilding.
    void hide(PanelId id) {
        if (auto* window = find(id)) {
            gtk_widget_hide(window->window);
        }
    }

    void close(PanelId id) {
        const auto found = windows_.find(id);
        if (found != windows_.end()) {
            // The pointer is taken out before the erase invalidates the iterator. With the entry
            // gone first, a lookup during the destruction can't return a dying window.
            GtkWidget* window = found->second.window;
            windows_.erase(found);
            gtk_widget_destroy(window);
        }
    }

    // Shows again the palettes that were showing when the X server went away, once GTK is up
    // on a server again; false while none answers.
    bool restore(const std::vector<Showing>& showing) {
        if (startGtk()) {
            return false;
        }
        // Panels that have a window by now are just placed and shown again; show() builds the
        // others.
        for (const Showing& panel : showing) {
            show(panel.id, panel.options, panel.content, panel.frame);
        }
        return true;
    }

  private:
    // Neither pointer holds a reference: the toplevel belongs to GTK until destroyed, and `fixed`
    // goes with it. The options are kept because later content and show calls read the title, the
    // buttons wanted and the level.
    struct Window {
        GtkWidget* window = nullptr;
        GtkWidget* fixed = nullptr;
        PanelOptions options;
    };
    struct Place {
        Windows* owner = nullptr;
        PanelId id = 0;
    };
    struct Click {
        Windows* owner = nullptr;
        PanelId id = 0;
        std::string identifier;
        int64_t tag = 0;
    };

    void destroyAll() {
        for (auto& [id, window] : windows_) {
            gtk_widget_destroy(window.window);
        }
        windows_.clear();
    }

    // Runs while GTK's connection object still exists, since the windows must be destroyed before
    // the display is closed. The host then starts its retry timer if a palette was showing.
    void displayLost() {
        destroyAll();
        // The next palette that cannot be shown says why again.
        reported_ = false;
        toHost([](GtkPanelHost& host) { host.windowsMissing(); });
    }

    // The pointer stays valid while other panels are added, as map entries don't move, but not
    // once this panel is closed.
    Window* find(PanelId id) {
        const auto found = windows_.find(id);
        return found != windows_.end() ? &found->second : nullptr;
    }

    // A window that can't be resized by the user follows its content's size request, so the size
    // is set on `fixed` as well as on the window. GTK wants at least one pixel: a height of 0.4
    // rounds to 0 and becomes 1.
    static void resize(Window& window, Size size) {
        const int width = std::max(1, pixels(size.width));
        const int height = std::max(1, pixels(size.height));
        gtk_widget_set_size_request(window.fixed, width, height);
        gtk_window_resize(GTK_WINDOW(window.window), width, height);
    }

    // Each crossing to the main loop holds the host weakly: a host gone by then hears nothing.
    void toHost(std::function<void(GtkPanelHost&)> deliver) {
        mainLoop_.post([host = host_, deliver = std::move(deliver)] {
            if (auto alive = host.lock()) {
                deliver(*alive);
            }
        });
    }

    static void onClicked(GtkButton*, gpointer data) {
        const auto* click = static_cast<Click*>(data);
        // Copied out, because the Click is freed with its button, which may happen before the main
        // loop gets to the event.
        const PanelButtonClick event{click->id, click->identifier, click->tag};
        click->owner->toHost([event](GtkPanelHost& host) { host.onButtonClicked.emit(event); });
    }

    static void onCloseClicked(GtkButton*, gpointer data) {
        const auto* place = static_cast<Place*>(data);
        // Hides at once on this thread; the host then only has to correct its record and tell its
        // listeners, without posting a hide back.
        place->owner->hide(place->id);
        const PanelId id = place->id;
        place->owner->toHost([id](GtkPanelHost& host) { host.closedByUser(id); });
    }

    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
        // The button argument is unused there, so null will do. Letting GTK destroy the window
        // instead would leave a dangling pointer in `windows_`.
        onCloseClicked(nullptr, data);
        return TRUE;  // hidden, not destroyed
    }

    // The title strip moves the panel, as a title bar would.
    static gboolean onPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
        // A double click sends an extra event of another type, which is left out here. The strip
        // covers y from 0 up to but not including 22, whether or not the panel shows a title.
        if (event->type == GDK_BUTTON_PRESS && event->button == 1 && event->y < kTitleStrip) {
            gtk_window_begin_move_drag(
                GTK_WINDOW(gtk_widget_get_toplevel(widget)), static_cast<gint>(event->button),
                static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
            return TRUE;
        }
        return FALSE;
    }

    // Runs for moves made by the program as well as for drags. Returning FALSE lets GTK handle the
    // event too.
    static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
        const auto* place = static_cast<Place*>(data);
        gint x = 0;
        gint y = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
        const Rect frame = makeRect(x, y, gtk_widget_get_allocated_width(widget),
                                    gtk_widget_get_allocated_height(widget));
        const PanelId id = place->id;
        place->owner->toHost([id, frame](GtkPanelHost& host) { host.moved(id, frame); });
        return FALSE;
    }

    static void passMouseThrough(GtkWidget* widget, gpointer) {
        // An empty input region means no point of the window takes the pointer, so clicks go to
        // what lies beneath it.
        cairo_region_t* nothing = cairo_region_create();
        gdk_window_input_shape_combine_region(gtk_widget_get_window(widget), nothing, 0, 0);
        cairo_region_destroy(nothing);
    }

    // Held by reference, so the main loop must outlive this object and the tasks that use it.
    Executor& mainLoop_;
    std::weak_ptr<GtkPanelHost> host_;
    std::map<PanelId, Window> windows_;
    bool reported_ = false;
    std::optional<uint64_t> watch_;
};

GtkPanelHost::GtkPanelHost(RunLoop& mainLoop, std::shared_ptr<GlibLoopThread> loopThread)
    : mainLoop_(mainLoop), loopThread_(std::move(loopThread)) {}

GtkPanelHost::~GtkPanelHost() {
    if (restoreTimer_) {
        restoreTimer_->cancel();
    }
    // Tasks posted earlier hold their own shared pointers, so the windows outlast the work still
    // queued for them.
    if (windows_ && loopThread_->isRunning()) {
        // The windows are taken down where they live.
        loopThread_->post([windows = std::move(windows_)]() mutable { windows.reset(); });
    }
}

void GtkPanelHost::onWindows(std::function<void(Windows&)> change) {
    // Made on first use and not in the constructor, where weak_from_this() would still be empty
    // and no event could ever reach the host.
    if (!windows_) {
        windows_ = std::make_shared<Windows>(mainLoop_, weak_from_this());
    }
    loopThread_->post([windows = windows_, change = std::move(change)] { change(*windows); });
}

// Ids start at 1 and aren't reused after a close. The id is valid at once, before the window
// exists, since later calls queue behind this one.
PanelId GtkPanelHost::createPanel(const PanelOptions& options) {
    const PanelId id = ++lastId_;
    panels_[id] = Record{options, {}, options.frame, false};
    onWindows([id, options](Windows& windows) { windows.create(id, options); });
    return id;
}

void GtkPanelHost::setContent(PanelId panel, const PanelContent& content) {
    const auto found = panels_.find(panel);
    if (found == panels_.end()) {
        return;
    }
    found->second.content = content;
    // Content sets the size and keeps the origin: a 200 by 80 frame at (100, 100) given 240 by 120
    // content stays at (100, 100). The window side resizes by the same size.
    found->second.frame.size = content.size;
    onWindows([panel, content](Windows& windows) { windows.setContent(panel, content); });
}

void GtkPanelHost::setFrame(PanelId panel, const Rect& frame) {
    const auto found = panels_.find(panel);
    if (found == panels_.end()) {
        return;
    }
    found->second.frame = frame;
    onWindows([panel, frame](Windows& windows) { windows.setFrame(panel, frame); });
}

// Gives the last frame set or reported by the window, and nothing for an unknown or closed panel.
std::optional<Rect> GtkPanelHost::frame(PanelId panel) const {
    const auto found = panels_.find(panel);
    return found != panels_.end() ? std::optional<Rect>(found->second.frame) : std::nullopt;
}

void GtkPanelHost::show(PanelId panel) {
    const auto found = panels_.find(panel);
    if (found == panels_.end()) {
        return;
    }
    found->second.visible = true;
    // The whole record is copied so that the loop thread doesn't read `panels_`, and so that
    // show() can build a missing window from it.
    onWindows([panel, record = found->second](Windows& windows) {
        windows.show(panel, record.options, record.content, record.frame);
    });
}

void GtkPanelHost::hide(PanelId panel) {
    const auto found = panels_.find(panel);
    if (found == panels_.end()) {
        return;
    }
    found->second.visible = false;
    onWindows([panel](Windows& windows) { windows.hide(panel); });
}

bool GtkPanelHost::isVisible(PanelId panel) const {
    const auto found = panels_.find(panel);
    return found != panels_.end() && found->second.visible;
}

void GtkPanelHost::close(PanelId panel) {
    // Nothing erased means an unknown id or a second close, and no task is posted.
    if (panels_.erase(panel) == 0) {
        return;
    }
    onWindows([panel](Windows& windows) { windows.close(panel); });
}

std::vector<ScreenInfo> GtkPanelHost::screens() const {
    // Placement needs the answer now; the loop thread never waits for the main thread, so
    // waiting for it here cannot deadlock.
    return loopThread_->sync([] { return gtkScreens(); });
}

void GtkPanelHost::closedByUser(PanelId panel) {
    const auto found = panels_.find(panel);
    if (found == panels_.end()) {
        return;
    }
    // Set before the signal, so a listener that asks isVisible() gets false. `found` isn't used
    // afterwards, so a listener may close the panel.
    found->second.visible = false;
    onPanelClosedByUser.emit(panel);
}

void GtkPanelHost::windowsMissing() {
    const bool anyShowing = std::any_of(panels_.begin(), panels_.end(),
                                        [](const auto& entry) { return entry.second.visible; });
    // With nothing showing there is nothing to put back; a later show() fails in create() and
    // leads here again. A running timer is kept, as several panels may report the same outage.
    if (!anyShowing || restoreTimer_) {
        return;
    }
    restoreTimer_ = mainLoop_.scheduleRepeating(reconnectInterval, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->restoreShowing();
        }
    });
}

void GtkPanelHost::restoreShowing() {
    // Collected afresh on each tick, so panels shown, hidden, moved or closed during the outage
    // come back as they are now.
    std::vector<Windows::Showing> showing;
    for (const auto& [id, record] : panels_) {
        if (record.visible) {
            showing.push_back({id, record.options, record.content, record.frame});
        }
    }
    // The task may outlive the host, so it carries the loop by reference and the host weakly
    // instead of `this`.
    onWindows([showing = std::move(showing), weak = weak_from_this(),
               &mainLoop = mainLoop_](Windows& windows) {
        if (!windows.restore(showing)) {
            return;
        }
        mainLoop.post([weak] {
            // The timer belongs to the main thread, hence the post. Two ticks may both have
            // succeeded before this runs, and the second then finds the timer gone.
            if (auto self = weak.lock(); self && self->restoreTimer_) {
                self->restoreTimer_->cancel();
                self->restoreTimer_.reset();
            }
        });
    });
}

void GtkPanelHost::moved(PanelId panel, Rect frame) {
    const auto found = panels_.find(panel);
    // Reports that arrive after a hide or close are dropped. The frame is recorded without being
    // sent back to the window, which would cause further configure events.
    if (found != panels_.end() && found->second.visible) {
        found->second.frame = frame;
    }
}

}  // namespace orvex
