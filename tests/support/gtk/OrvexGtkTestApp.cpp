// A small GTK 3 application for the desktop tests: a window with two buttons, a text field, a
// password field and a menu bar with a nested menu. It reports on standard output what a user
// did to it, one line per event, so a test can tell that a press or a menu choice arrived:
//   "ready PID"            the window is on screen
//   "clicked TITLE"        a button was pressed
//   "menu TITLE"           a menu item was chosen
//   "dialog open"          the modal dialog is on screen
//   "dialog BUTTON"        the modal dialog was answered with BUTTON ("OK", "Cancel") and closed
// It reads commands on standard input, one per line:
//   "dialog"               opens a modal dialog "Confirm Export" with the buttons Cancel and OK
// The password field starts with a known secret, so tests can check it never leaks. A second
// argument N adds N more buttons ("Item 1"...) in a grid, for benchmarks that need a large tree.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr const char* kSecret = "s3cret-Value";

void report(const char* what, const char* title) {
    std::printf("%s %s\n", what, title);
    std::fflush(stdout);
}

void onButtonClicked(GtkButton* button, gpointer) {
    report("clicked", gtk_button_get_label(button));
}

void onMenuItemActivated(GtkMenuItem* item, gpointer) {
    report("menu", gtk_menu_item_get_label(item));
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::printf("ready %d\n", static_cast<int>(getpid()));
        std::fflush(stdout);
    }
    return FALSE;
}

void onDialogResponse(GtkDialog* dialog, gint response, gpointer) {
    report("dialog", response == GTK_RESPONSE_OK ? "OK" : "Cancel");
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean onDialogMapped(GtkWidget*, GdkEvent*, gpointer) {
    report("dialog", "open");
    return FALSE;
}

void openDialog(GtkWindow* parent) {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Confirm Export", parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "Cancel",
        GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK, nullptr);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("Export the report?"));
    g_signal_connect(dialog, "response", G_CALLBACK(onDialogResponse), nullptr);
    g_signal_connect(dialog, "map-event", G_CALLBACK(onDialogMapped), nullptr);
    gtk_widget_show_all(dialog);
}

// One command per line on standard input; the end of the input stops the reading only, so a
// test that never writes leaves the application running.
gboolean onCommand(GIOChannel* channel, GIOCondition, gpointer window) {
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status != G_IO_STATUS_NORMAL) {
        g_free(line);
        return status == G_IO_STATUS_AGAIN;
    }
    if (std::strncmp(line, "dialog", 6) == 0) {
        openDialog(GTK_WINDOW(window));
    }
    g_free(line);
    return TRUE;
}

GtkWidget* menuItem(GtkWidget* menu, const char* title, bool reports) {
    GtkWidget* item = gtk_menu_item_new_with_label(title);
    if (reports) {
        g_signal_connect(item, "activate", G_CALLBACK(onMenuItemActivated), nullptr);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

// File > Open Recent > Report.txt | Notes.txt, File > Close; Edit > Copy.
GtkWidget* menuBar() {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* file = gtk_menu_item_new_with_label("File");
    GtkWidget* fileMenu = gtk_menu_new();
    GtkWidget* recent = menuItem(fileMenu, "Open Recent", false);
    GtkWidget* recentMenu = gtk_menu_new();
    menuItem(recentMenu, "Report.txt", true);
    menuItem(recentMenu, "Notes.txt", true);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(recent), recentMenu);
    menuItem(fileMenu, "Close", true);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), fileMenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
    GtkWidget* edit = gtk_menu_item_new_with_label("Edit");
    GtkWidget* editMenu = gtk_menu_new();
    menuItem(editMenu, "Copy", true);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(edit), editMenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), edit);
    return bar;
}

GtkWidget* namedEntry(const char* name, const char* text, bool secret) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), text);
    gtk_entry_set_visibility(GTK_ENTRY(entry), secret ? FALSE : TRUE);
    atk_object_set_name(gtk_widget_get_accessible(entry), name);
    return entry;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const char* title = argc > 1 ? argv[1] : "Orvex Test App";

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_move(GTK_WINDOW(window), 100, 100);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_pack_start(GTK_BOX(box), menuBar(), FALSE, FALSE, 0);
    for (const char* label : {"First", "Second"}) {
        GtkWidget* button = gtk_button_new_with_label(label);
        g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), nullptr);
        gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    }
    GtkWidget* text = namedEntry("Name", "Ada", false);
    gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), namedEntry("Password", kSecret, true), FALSE, FALSE, 0);
    const int extra = argc > 2 ? std::atoi(argv[2]) : 0;
    if (extra > 0) {
        GtkWidget* grid = gtk_grid_new();
        for (int index = 0; index < extra; ++index) {
            const std::string label = "Item " + std::to_string(index + 1);
            gtk_grid_attach(GTK_GRID(grid), gtk_button_new_with_label(label.c_str()), index % 25,
                            index / 25, 1, 1);
        }
        GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_widget_set_size_request(scroll, 380, 200);
        gtk_container_add(GTK_CONTAINER(scroll), grid);
        gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
    }
    gtk_container_add(GTK_CONTAINER(window), box);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(text);
    GIOChannel* commands = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(commands, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onCommand, window);
    gtk_main();
    return 0;
}
