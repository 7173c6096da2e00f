/*
 * Finds this process's own GTK windows by title and the buttons inside them by label, then reads
 * position, focus and label layout straight from the widgets. Every query starts again from GTK's
 * list of toplevel windows and keeps no widget between calls, so a caller can poll while windows
 * come and go.
 */
#include "OnScreenButtons.h"

#include <gtk/gtk.h>

#include <functional>

namespace orvex::testing {
namespace {

GtkWidget* mappedWindow(const std::string& title) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* entry = windows; entry != nullptr && found == nullptr; entry = entry->next) {
        auto* window = GTK_WINDOW(entry->data);
        const char* name = gtk_window_get_title(window);
        if (name != nullptr && title == name && gtk_widget_get_mapped(GTK_WIDGET(window))) {
            found = GTK_WIDGET(window);
        }
    }
    // Frees only the list nodes: the windows in it still belong to GTK.
    g_list_free(windows);
    return found;
}

// Searches depth first, the widget itself before its children, and returns the first match or
// null. It does not check that the button is mapped; buttonOnScreen does that itself.
GtkWidget* buttonLabelled(GtkWidget* widget, const std::string& label) {
    if (GTK_IS_BUTTON(widget)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        if (text != nullptr && label == text) {
            return widget;
        }
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* entry = children; entry != nullptr && found == nullptr; entry = entry->next) {
            found = buttonLabelled(GTK_WIDGET(entry->data), label);
        }
        g_list_free(children);
    }
    return found;
}

}  // namespace

std::optional<Point> windowOrigin(const std::string& windowTitle) {
    GtkWidget* window = mappedWindow(windowTitle);
    if (window == nullptr || gtk_widget_get_window(window) == nullptr) {
        return std::nullopt;
    }
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    return Point{static_cast<double>(x), static_cast<double>(y)};
}

bool windowIsActive(const std::string& windowTitle) {
    GtkWidget* window = mappedWindow(windowTitle);
    return window != nullptr && gtk_window_is_active(GTK_WINDOW(window));
}

std::optional<Rect> buttonOnScreen(const std::string& windowTitle, const std::string& label) {
    GtkWidget* window = mappedWindow(windowTitle);
    GtkWidget* button = window != nullptr ? buttonLabelled(window, label) : nullptr;
    if (button == nullptr || !gtk_widget_get_mapped(button)) {
        return std::nullopt;
    }
    const std::optional<Point> origin = windowOrigin(windowTitle);
    gint x = 0;
    gint y = 0;
    // Translating the button's own corner (0, 0) gives its offset within the window, to which the
    // window's origin is added: a window at (300, 200) with the button at (8, 30) gives (308,
    // 230).
    if (!origin || !gtk_widget_translate_coordinates(button, window, 0, 0, &x, &y)) {
        return std::nullopt;
    }
    return makeRect(origin->x + x, origin->y + y, gtk_widget_get_allocated_width(button),
                    gtk_widget_get_allocated_height(button));
}

std::optional<bool> buttonLabelShowsWhole(const std::string& windowTitle,
                                          const std::string& label) {
    GtkWidget* window = mappedWindow(windowTitle);
    GtkWidget* button = window != nullptr ? buttonLabelled(window, label) : nullptr;
    // Only a button whose direct child is a label can be judged; one holding an image or a box
    // gives nothing.
    GtkWidget* child = button != nullptr ? gtk_bin_get_child(GTK_BIN(button)) : nullptr;
    if (child == nullptr || !GTK_IS_LABEL(child) || !gtk_widget_get_mapped(child)) {
        return std::nullopt;
    }
    // Pango reports an ellipsis only where text was really cut, so a name wrapped over several
    // lines still counts as whole.
    return !pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(child)));
}

}  // namespace orvex::testing
