/*
 * Keeps GNOME's custom keyboard shortcuts in step with the first strokes published to the tap, and
 * turns a stroke handed back by a shortcut's command into key events. The public methods and the
 * destructor only change the flags, the handlers or the published strokes; apply() then compares
 * that state with the desktop's settings and writes the difference. apply() also rebuilds
 * `registered_`, the record handOff checks before it accepts a stroke. All access to GSettings
 * goes through Settings, whose objects are tied to a private main context.
 */
#include "platform/linux/gnome/GnomeShortcutTap.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <vector>

#include "platform/linux/gnome/GnomeCustomShortcuts.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::gnome {
namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kListKey = "custom-keybindings";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// The order is shared with Wish::values in apply(): writeEntry pairs the two by index, so a change
// to one needs the same change to the other.
constexpr const char* kEntryKeys[] = {"name", "binding", "command"};

// Reduces a stroke to key code and modifiers, a pair that can be compared and kept in a sorted
// set.
std::pair<int64_t, uint64_t> keyOf(const KeyStroke& stroke) {
    return {stroke.keyCode, stroke.modifiers};
}

}  // namespace

// GNOME's settings through GSettings. Their change notices go to a context of their own, which
// the tap drains after each write: no other thread (GLib's default context runs GTK's) ever
// touches these objects.
struct GnomeShortcutTap::Settings {
    GMainContext* context = nullptr;
    GSettings* list = nullptr;
    GSettingsSchema* entrySchema = nullptr;

    // The order counts: the GSettings objects go first, then drain() dispatches what they left
    // pending on the context, and only then is the context released. `context` has no null check,
    // so it must be set before a Settings is destroyed; connect() does so right after making one.
    ~Settings() {
        if (list != nullptr) {
            g_object_unref(list);
        }
        if (entrySchema != nullptr) {
            g_settings_schema_unref(entrySchema);
        }
        drain();
        g_main_context_unref(context);
    }

    // FALSE keeps an iteration from blocking, so the loop ends as soon as nothing on the context
    // is ready.
    void drain() const {
        while (g_main_context_iteration(context, FALSE)) {
        }
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> paths;
        gchar** values = g_settings_get_strv(list, kListKey);
        for (gchar** value = values; *value != nullptr; ++value) {
            paths.emplace_back(*value);
        }
        g_strfreev(values);
        return paths;
    }

    // The array only borrows the characters of `paths`, which must outlive the call, and GLib
    // finds its end by the closing null. With no paths, that null alone writes an empty list.
    void setPaths(const std::vector<std::string>& paths) const {
        std::vector<const gchar*> values;
        for (const std::string& path : paths) {
            values.push_back(path.c_str());
        }
        values.push_back(nullptr);
        g_settings_set_strv(list, kListKey, values.data());
    }

    // The shortcut's three keys, or (with nothing) their removal.
    void writeEntry(const std::string& path, const std::string* values) const {
        // A GSettings object sends its change notices to the context that is the thread's default
        // when it is created. The push therefore surrounds the creation alone, and the pop gives
        // the thread its former default back.
        g_main_context_push_thread_default(context);
        GSettings* entry = g_settings_new_full(entrySchema, nullptr, path.c_str());
        g_main_context_pop_thread_default(context);
        for (size_t i = 0; i < std::size(kEntryKeys); ++i) {
            if (values != nullptr) {
                g_settings_set_string(entry, kEntryKeys[i], values[i].c_str());
            } else {
                g_settings_reset(entry, kEntryKeys[i]);
            }
        }
        g_object_unref(entry);
    }

    // GSettings writes return before the backend has stored them. The sync waits for them, which
    // matters most when the tap is destroyed just before the process exits.
    void flush() const {
        g_settings_sync();
        drain();
    }
};

std::shared_ptr<GnomeShortcutTap> GnomeShortcutTap::connect(RunLoop& loop, std::string orvexProgram,
                                                            std::string dataHome,
                                                            std::string& why) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* listSchema =
        source != nullptr ? g_settings_schema_source_lookup(source, kListSchema, TRUE) : nullptr;
    GSettingsSchema* entrySchema =
        source != nullptr ? g_settings_schema_source_lookup(source, kEntrySchema, TRUE) : nullptr;
    // Both schemas are looked up beforehand because g_settings_new ends the whole process when a
    // schema is missing. Either lookup may have succeeded alone, so each reference is released
    // separately.
    if (listSchema == nullptr || entrySchema == nullptr) {
        why =
            std::string("GNOME's custom shortcut settings (") + kListSchema + ") are not installed";
        if (listSchema != nullptr) {
            g_settings_schema_unref(listSchema);
        }
        if (entrySchema != nullptr) {
            g_settings_schema_unref(entrySchema);
        }
        return nullptr;
    }
    // The list schema was needed only to prove that it exists; g_settings_new finds it again by
    // name. The entry schema is kept, since writeEntry creates its objects from it.
    g_settings_schema_unref(listSchema);
    GSettingsBackend* backend = g_settings_backend_get_default();
    const std::string backendType = G_OBJECT_TYPE_NAME(backend);
    g_object_unref(backend);
    // The memory backend keeps values inside this process and the null backend drops them. Writes
    // would appear to work with either, yet no other process would see them.
    if (backendType == "GMemorySettingsBackend" || backendType == "GNullSettingsBackend") {
        g_settings_schema_unref(entrySchema);
        why =
            "GSettings keeps no settings here (dconf is not installed), so GNOME's settings "
            "daemon would never see Orvex's shortcuts";
        return nullptr;
    }
    auto settings = std::make_unique<Settings>();
    settings->context = g_main_context_new();
    // From here Settings owns the schema reference and releases it in its destructor.
    settings->entrySchema = entrySchema;
    g_main_context_push_thread_default(settings->context);
    settings->list = g_settings_new(kListSchema);
    g_main_context_pop_thread_default(settings->context);
    auto tap = std::shared_ptr<GnomeShortcutTap>(new GnomeShortcutTap(
        loop, std::move(settings), std::move(orvexProgram), std::move(dataHome)));
    // Shortcuts an earlier run left (it ended without removing them) would run a command for
    // strokes this run may not hold.
    tap->apply();
    return tap;
}

GnomeShortcutTap::GnomeShortcutTap(RunLoop& loop, std::unique_ptr<Settings> settings,
                                   std::string orvexProgram, std::string dataHome)
    : loop_(loop),
      settings_(std::move(settings)),
      orvexProgram_(std::move(orvexProgram)),
      dataHome_(std::move(dataHome)) {}

GnomeShortcutTap::~GnomeShortcutTap() {
    // GNOME keeps custom shortcuts for good: left behind, they would hold their chords.
    installed_ = false;
    apply();
}

// Installing also enables. Strokes published earlier get their shortcuts now, as `published_` is
// kept while the tap is not installed.
bool GnomeShortcutTap::install(KeyboardTapHandlers handlers) {
    handlers_ = std::move(handlers);
    installed_ = true;
    enabled_ = true;
    apply();
    return true;
}

// `published_` is left alone, so a later install() brings the same shortcuts back without a new
// publish.
void GnomeShortcutTap::remove() {
    installed_ = false;
    enabled_ = false;
    handlers_ = {};
    apply();
}

void GnomeShortcutTap::setEnabled(bool enabled) {
    if (!installed_) {
        return;
    }
    enabled_ = enabled;
    apply();
}

// Compares the sets behind the pointers, not the pointers themselves, so publishing an equal set
// again costs no settings writes. The new value is still stored, as its other contents may differ.
void GnomeShortcutTap::publishSwallowableStrokes(const SwallowableStrokes& strokes) {
    // Only first strokes have shortcuts: a sequence's later strokes cannot be taken here.
    if (*strokes.firstStrokes == *published_.firstStrokes) {
        published_ = strokes;
        return;
    }
    published_ = strokes;
    apply();
}

// Accepts a stroke only while it has a shortcut. A command that GNOME started just before the
// shortcut was dropped can still arrive late; it finds no entry here and gets false. The search is
// linear because `registered_` is keyed by settings path, not by stroke.
bool GnomeShortcutTap::handOff(const KeyStroke& stroke) {
    const auto found = std::find_if(registered_.begin(), registered_.end(), [&](const auto& entry) {
        return keyOf(entry.second) == keyOf(stroke);
    });
    if (found == registered_.end() || !installed_ || !enabled_ || !handlers_.onKeyEvent) {
        return false;
    }
    // GNOME ran the shortcut on the press and says nothing of the release: the stroke is a tap.
    handlers_.onKeyEvent({KeyEventType::keyDown, stroke.keyCode, stroke.modifiers});
    // Checked again because the key down handler may have called remove(), which empties
    // `handlers_`.
    if (handlers_.onKeyEvent) {
        handlers_.onKeyEvent({KeyEventType::keyUp, stroke.keyCode, stroke.modifiers});
    }
    return true;
}

std::set<std::pair<int64_t, uint64_t>> GnomeShortcutTap::registeredStrokes() const {
    std::set<std::pair<int64_t, uint64_t>> strokes;
    for (const auto& [path, stroke] : registered_) {
        strokes.insert(keyOf(stroke));
    }
    return strokes;
}

// Works from the whole wanted state, so it can be called after any change and repeated without
// harm. With a list of [user, A, B], where A and B are Orvex's, and B and C wanted, A is reset,
// [user, B] is kept and C is appended, which gives [user, B, C]. When the tap is not both
// installed and enabled, nothing is wanted and all of Orvex's listed paths go.
void GnomeShortcutTap::apply() {
    struct Wish {
        KeyStroke stroke;
        std::string values[3];
    };
    std::map<std::string, Wish> wanted;
    if (installed_ && enabled_) {
        for (const KeyStroke& stroke : *published_.firstStrokes) {
            const auto keycode = x11::xKeycodeOf(stroke.keyCode);
            const auto symbol = keycode ? keymap_.symbolName(*keycode) : std::nullopt;
            // A stroke without an X key code or a symbol in the keymap is passed over. It gets no
            // shortcut and no entry in `registered_`, so handOff refuses it.
            if (symbol) {
                wanted.emplace(
                    customShortcutPath(stroke),
                    Wish{stroke,
                         {customShortcutName(stroke, *symbol), gnomeAcceleratorOf(stroke, *symbol),
                          handOffCommand(orvexProgram_, dataHome_, stroke)}});
            }
        }
    }
    const std::vector<std::string> before = settings_->paths();
    std::vector<std::string> after;
    // The user's shortcuts stay as they are, in their order; Orvex's that are no longer wanted go.
    for (const std::string& path : before) {
        if (!strokeOfCustomShortcutPath(path) || wanted.contains(path)) {
            after.push_back(path);
        } else {
            settings_->writeEntry(path, nullptr);
        }
    }
    registered_.clear();
    // Entries that are already listed are written again too, which replaces a command left by an
    // earlier run with another program path or data folder.
    for (const auto& [path, wish] : wanted) {
        // The entry is written before it is listed, so the settings daemon reads it whole.
        settings_->writeEntry(path, wish.values);
        if (std::find(after.begin(), after.end(), path) == after.end()) {
            after.push_back(path);
        }
        registered_.emplace(path, wish.stroke);
    }
    // The list is left untouched when its paths and their order are the same, so a change inside
    // an entry does not rewrite it.
    if (after != before) {
        settings_->setPaths(after);
    }
    settings_->flush();
}

}  // namespace orvex::gnome
