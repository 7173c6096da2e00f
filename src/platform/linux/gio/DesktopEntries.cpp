/*
 * Reads desktop entries through GIO into plain DesktopEntry values, and starts programs and opens
 * addresses. all() and find() copy what GIO knows into strings, so no GLib object outlives a call,
 * and launch() opens the entry again from the file name kept in the value. When GLib fails to
 * start or open something, its message is thrown as a LaunchError, while a lookup that finds
 * nothing gives an empty result.
 */
#include "platform/linux/gio/DesktopEntries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace orvex::gio {
namespace {

// unique_ptr does not call its deleter for null, so the deleters here need no check.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// The words of an Exec line after its program, as the shell would split them.
std::vector<std::string> execArguments(const char* commandLine) {
    std::vector<std::string> arguments;
    gchar** words = nullptr;
    if (commandLine == nullptr || !g_shell_parse_argv(commandLine, nullptr, &words, nullptr)) {
        // A line that cannot be split, such as one with an open quote, counts as having no
        // arguments.
        return arguments;
    }
    for (gchar** word = words; *word != nullptr; ++word) {
        // "app --new %U" gives "--new" and "%U": the field code stays as written.
        if (word != words) {
            arguments.emplace_back(*word);
        }
    }
    g_strfreev(words);
    return arguments;
}

DesktopEntry entryOf(GDesktopAppInfo* info) {
    DesktopEntry entry;
    GAppInfo* app = G_APP_INFO(info);
    entry.id = desktopIdWithoutSuffix(text(g_app_info_get_id(app)));
    entry.name = text(g_app_info_get_name(app));
    entry.filename = text(g_desktop_app_info_get_filename(info));
    entry.startupWMClass = text(g_desktop_app_info_get_startup_wm_class(info));
    entry.executable = text(g_app_info_get_executable(app));
    if (!entry.executable.empty()) {
        std::unique_ptr<char, GFree> found(g_find_program_in_path(entry.executable.c_str()));
        // Empty when the program is not found in PATH. GLib allocates this string for the caller,
        // unlike those of the getters above, so it is freed here.
        entry.executablePath = text(found.get());
    }
    entry.noDisplay = g_desktop_app_info_get_nodisplay(info) != FALSE;
    entry.arguments = execArguments(g_app_info_get_commandline(app));
    if (entry.id.empty()) {
        // An entry opened from a file outside the data folders has no id; its file name serves.
        const size_t slash = entry.filename.rfind('/');
        // In "/opt/foo.desktop" the last slash is at 4, so the name starts at 5. Without a slash
        // rfind() gives npos, and npos + 1 wraps to 0, which takes the whole name.
        entry.id = desktopIdWithoutSuffix(entry.filename.substr(slash + 1));
    }
    return entry;
}

// A GFile's address for a path or an address given on a command line.
std::string uriOf(const std::string& argument) {
    std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_commandline_arg(argument.c_str()));
    std::unique_ptr<char, GFree> uri(g_file_get_uri(file.get()));
    return text(uri.get());
}

// GLib calls this for each process it starts, so with several the last pid stays.
void rememberPid(GDesktopAppInfo* /*info*/, GPid pid, gpointer data) {
    *static_cast<int32_t*>(data) = static_cast<int32_t>(pid);
}

}  // namespace

std::vector<DesktopEntry> DesktopEntries::all() {
    std::vector<DesktopEntry> entries;
    GList* infos = g_app_info_get_all();
    for (GList* each = infos; each != nullptr; each = each->next) {
        if (G_IS_DESKTOP_APP_INFO(each->data)) {
            entries.push_back(entryOf(G_DESKTOP_APP_INFO(each->data)));
        }
    }
    g_list_free_full(infos, g_object_unref);
    return entries;
}

std::optional<DesktopEntry> DesktopEntries::find(const std::string& idOrFile) {
    std::unique_ptr<GDesktopAppInfo, GObjectUnref> info;
    if (idOrFile.find('/') != std::string::npos) {
        info.reset(g_desktop_app_info_new_from_filename(idOrFile.c_str()));
    } else {
        // The suffix is taken off and put back, so "foo" and "foo.desktop" ask for the same entry.
        info.reset(g_desktop_app_info_new((desktopIdWithoutSuffix(idOrFile) + ".desktop").c_str()));
    }
    if (!info) {
        return std::nullopt;
    }
    return entryOf(info.get());
}

bool DesktopEntries::isInstalled(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    // Lists the entries anew on each call. A name ending in ".desktop" that matches none of them
    // is settled by find() and is not looked up as a program.
    for (const DesktopEntry& entry : all()) {
        if (namesApplication(name, identityOf(entry))) {
            return true;
        }
    }
    if (name.ends_with(".desktop")) {
        return find(name).has_value();
    }
    // A program without an entry: a file that runs, or a name the shell would find.
    std::unique_ptr<char, GFree> found(g_find_program_in_path(name.c_str()));
    return found != nullptr;
}

int32_t DesktopEntries::launch(const DesktopEntry& entry,
                               const std::vector<std::string>& arguments) {
    std::unique_ptr<GDesktopAppInfo, GObjectUnref> info(
        g_desktop_app_info_new_from_filename(entry.filename.c_str()));
    if (!info) {
        throw LaunchError("the desktop entry " + entry.filename + " cannot be read");
    }
    std::vector<std::string> uris;
    GList* list = nullptr;
    // All addresses are made before the list points into them: a later push_back could move the
    // strings and leave the list with dangling pointers.
    for (const std::string& argument : arguments) {
        uris.push_back(uriOf(argument));
    }
    // Prepending backwards keeps the order without walking the list: for a and b, first b goes in,
    // then a before it.
    for (auto it = uris.rbegin(); it != uris.rend(); ++it) {
        list = g_list_prepend(list, it->data());
    }
    // Stays 0 when the application is started through D-Bus activation, as GLib then reports no
    // pid.
    int32_t pid = 0;
    GError* raw = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child
    // that it reaps at once, so the application is not ours to wait for.
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        info.get(), list, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, rememberPid, &pid, &raw);
    // Frees only the links; the strings belong to `uris`.
    g_list_free(list);
    std::unique_ptr<GError, GErrorFree> error(raw);
    if (!launched) {
        throw LaunchError(error ? error->message : "the program did not start");
    }
    return pid;
}

int32_t DesktopEntries::spawn(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* raw = nullptr;
    // G_SPAWN_DEFAULT does not search PATH, so `path` has to name the file itself. The array ends
    // with a null because GLib takes no count.
    const gboolean spawned =
        g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid, &raw);
    std::unique_ptr<GError, GErrorFree> error(raw);
    if (!spawned) {
        throw LaunchError(error ? error->message : "the program did not start");
    }
    return static_cast<int32_t>(pid);
}

void DesktopEntries::openWithDefaultHandler(const std::string& urlOrPath) {
    std::unique_ptr<char, GFree> scheme(g_uri_parse_scheme(urlOrPath.c_str()));
    // Text with a scheme is passed on unchanged; "notes.txt" has none and becomes a file address,
    // resolved against the current folder.
    const std::string uri = scheme ? urlOrPath : uriOf(urlOrPath);
    GError* raw = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
    std::unique_ptr<GError, GErrorFree> error(raw);
    if (!opened) {
        throw LaunchError(error ? error->message : "no application opens " + uri);
    }
}

}  // namespace orvex::gio
