// A GTK 3 window for the KDE tests, shown natively on Wayland and maximised, so that a click
// anywhere below its text field lands on its one big button; with the argument "plain" it keeps
// its own size, and the title "Orvex KDE test window plain". It reports on standard output, one
// line per event:
//   "ready"          the window is on screen
//   "active"         the window has the keyboard focus
//   "hovered"        the pointer came onto the button or moved on it
//   "text TEXT"      the text field now holds TEXT
//   "clicked"        the button was pressed
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

void report(const char* what, const char* detail) {
    std::printf("%s%s%s\n", what, *detail != '\0' ? " " : "", detail);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Orvex KDE test window");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* entry = gtk_entry_new();
    GtkWidget* button = gtk_button_new_with_label("Press");
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), button, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer) {
                         report("text", gtk_entry_get_text(GTK_ENTRY(editable)));
                     }),
                     nullptr);
    g_signal_connect(button, "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer) { report("clicked", ""); }), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         report("ready", "");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "notify::is-active",
                     G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer) {
                         if (gtk_window_is_active(GTK_WINDOW(object))) {
                             report("active", "");
                         }
                     }),
                     nullptr);
    g_signal_connect(button, "enter-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventCrossing*, gpointer) {
                         report("hovered", "");
                         return FALSE;
                     }),
                     nullptr);
    gtk_widget_add_events(button, GDK_POINTER_MOTION_MASK);
    g_signal_connect(button, "motion-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventMotion*, gpointer) {
                         report("hovered", "");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    const bool plain = argc > 1 && std::string(argv[1]) == "plain";
    if (plain) {
        gtk_window_set_title(GTK_WINDOW(window), "Orvex KDE test window plain");
        gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    } else {
        gtk_window_maximize(GTK_WINDOW(window));
    }
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_main();
    return 0;
}
