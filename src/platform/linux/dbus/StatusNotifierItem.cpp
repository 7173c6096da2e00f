/*
 * Serves a tray icon and its menu as two sd-bus objects whose callbacks answer from one shared
 * content. show() swaps that content under the mutex on the main loop and posts a task that
 * signals what differs; the desktop then reads the properties or the layout, and the handlers
 * answer from a copy taken under the same lock. Clicks travel the other way, from the menu's event
 * handlers through chose() to onEntryChosen on the main loop. The constructor publishes both
 * objects before it claims the bus name, and start() then asks the watcher to show the item.
 */
#include "platform/linux/dbus/StatusNotifierItem.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/dbus/BusConnection.h"

namespace orvex {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// The dbusmenu version whose layout and events this item speaks.
constexpr uint32_t kMenuVersion = 3;

// Searches depth-first, so with a repeated identifier the first entry in menu order wins. The
// result points into `entries` and holds only while that vector lives unchanged, which is why the
// handlers search a copy of their own.
const StatusMenuEntry* findEntry(const std::vector<StatusMenuEntry>& entries, int32_t id) {
    for (const StatusMenuEntry& entry : entries) {
        if (entry.id == id) {
            return &entry;
        }
        if (const StatusMenuEntry* inner = findEntry(entry.children, id)) {
            return inner;
        }
    }
    return nullptr;
}

// The entry `id` of the menu under `root`, the root itself for 0.
const StatusMenuEntry* entryOf(const StatusMenuEntry& root, int32_t id) {
    return id == 0 ? &root : findEntry(root.children, id);
}

// Reads an array of strings at the message's current position, so the arguments before it must
// have been read. Anything else there gives an empty list, which appendProperties() takes as a
// wish for all properties.
std::vector<std::string> readStrings(sd_bus_message* message) {
    std::vector<std::string> strings;
    if (sd_bus_message_enter_container(message, 'a', "s") <= 0) {
        return strings;
    }
    const char* text = nullptr;
    while (sd_bus_message_read_basic(message, 's', &text) > 0) {
        strings.emplace_back(text);
    }
    sd_bus_message_exit_container(message);
    return strings;
}

// The value of one dbusmenu property of an entry, as its D-Bus type ('s' or 'b') and text; nothing
// when the entry leaves it at its default.
std::optional<std::pair<char, std::string>> propertyValue(const StatusMenuEntry& entry,
                                                          const std::string& name) {
    if (name == "type" && entry.isSeparator) {
        return std::pair{'s', std::string("separator")};
    }
    if (name == "label" && !entry.isSeparator && entry.id != 0) {
        // An underscore marks the access key in dbusmenu labels; a doubled one is an underscore.
        std::string label;
        for (const char c : entry.label) {
            // Without the doubling "save_as" would lose its underscore and make "a" the access
            // key; it goes out as "save__as".
            label += c == '_' ? std::string("__") : std::string(1, c);
        }
        return std::pair{'s', label};
    }
    if (name == "enabled" && !entry.enabled) {
        // Only the disabled state is sent, since enabled is the default. The text stays empty
        // because appendVariant() writes false for a 'b'.
        return std::pair{'b', std::string()};
    }
    if (name == "children-display" && (!entry.children.empty() || entry.id == 0)) {
        return std::pair{'s', std::string("submenu")};
    }
    return std::nullopt;
}

// The 'b' case writes a constant 0, as propertyValue() gives a boolean only for a disabled entry.
// A property that can be true would need its value carried here as well.
void appendVariant(sd_bus_message* reply, const std::pair<char, std::string>& value) {
    if (value.first == 'b') {
        sd_bus_message_append(reply, "v", "b", 0);
    } else {
        sd_bus_message_append(reply, "v", "s", value.second.c_str());
    }
}

// Writes the a{sv} dictionary of an entry. An empty `wanted` stands for the four known names. A
// name that is unknown or at its default is left out, so a plain enabled entry without children
// sends just its label.
void appendProperties(sd_bus_message* reply, const StatusMenuEntry& entry,
                      const std::vector<std::string>& wanted) {
    static const std::vector<std::string> all = {"type", "label", "enabled", "children-display"};
    sd_bus_message_open_container(reply, 'a', "{sv}");
    for (const std::string& name : wanted.empty() ? all : wanted) {
        if (const auto value = propertyValue(entry, name)) {
            sd_bus_message_open_container(reply, 'e', "sv");
            sd_bus_message_append_basic(reply, 's', name.c_str());
            appendVariant(reply, *value);
            sd_bus_message_close_container(reply);
        }
    }
    sd_bus_message_close_container(reply);
}

// The layout of `entry`: (id, properties, children), the children to `depth` levels (-1: all).
void appendLayout(sd_bus_message* reply, const StatusMenuEntry& entry, int32_t depth,
                  const std::vector<std::string>& wanted) {
    sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    sd_bus_message_append_basic(reply, 'i', &entry.id);
    appendProperties(reply, entry, wanted);
    sd_bus_message_open_container(reply, 'a', "v");
    // Depth 0 still writes the child array, but empty, as the signature demands it. With depth 1
    // the root's entries are written and theirs are not, since each child gets 1 - 1 = 0. A
    // negative depth is passed on unchanged and so never runs out.
    if (depth != 0) {
        for (const StatusMenuEntry& child : entry.children) {
            // A D-Bus signature cannot refer to itself, so each child is wrapped in a variant that
            // carries the same structure.
            sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
            appendLayout(reply, child, depth < 0 ? depth : depth - 1, wanted);
            sd_bus_message_close_container(reply);
        }
    }
    sd_bus_message_close_container(reply);
    sd_bus_message_close_container(reply);
}

// Answers the method call `message` with what `write` appends.
template <typename Writer>
int reply(sd_bus_message* message, const Writer& write) {
    sd_bus_message* answer = nullptr;
    int result = sd_bus_message_new_method_return(message, &answer);
    if (result < 0) {
        return result;
    }
    // `write` runs before this function returns, so it may hold references to the handler's
    // locals.
    write(answer);
    result = sd_bus_send(nullptr, answer, nullptr);
    sd_bus_message_unref(answer);
    return result;
}

// Serves both the Status property and the NewStatus signal, so the two agree. An urgency other
// than attention reads as "Active".
const char* statusText(StatusIconUrgency urgency) {
    return urgency == StatusIconUrgency::attention ? "NeedsAttention" : "Active";
}

}  // namespace

// sd-bus's handlers, which pass the item as their user data.
struct StatusNotifierItemCalls {
    // `data` is the `this` that the constructor and registerWithWatcher() hand to sd-bus. The cast
    // from void* is valid only for that exact type, not for a pointer to the base class.
    static StatusNotifierItem& item(void* data) { return *static_cast<StatusNotifierItem*>(data); }

    // The menu as it stands, with its root (identifier 0) holding the entries.
    static StatusMenuEntry menuRoot(StatusNotifierItem& self, uint32_t& revision) {
        // Menu and revision are read under one lock, so a layout never goes out with the number of
        // another one. The copy lets the handlers search and write without holding up show().
        std::lock_guard lock(self.mutex_);
        revision = self.revision_;
        return StatusMenuEntry{.id = 0, .children = self.content_.menu};
    }

    static int getLayout(sd_bus_message* message, void* data, sd_bus_error* error) {
        int32_t parent = 0;
        int32_t depth = -1;
        if (sd_bus_message_read(message, "ii", &parent, &depth) < 0) {
            // sd_bus_error_set() fills the error and returns a negative code; passing that on
            // makes sd-bus send the error as the reply.
            return sd_bus_error_set(error, kInvalidArgs, "GetLayout takes (i, i, as)");
        }
        const std::vector<std::string> wanted = readStrings(message);
        uint32_t revision = 0;
        const StatusMenuEntry root = menuRoot(item(data), revision);
        // `entry` points into `root`, so `root` has to live until the reply is written.
        const StatusMenuEntry* entry = entryOf(root, parent);
        if (entry == nullptr) {
            return sd_bus_error_setf(error, kInvalidArgs, "no menu entry %d", parent);
        }
        return reply(message, [&](sd_bus_message* reply) {
            sd_bus_message_append_basic(reply, 'u', &revision);
            appendLayout(reply, *entry, depth, wanted);
        });
    }

    static int getGroupProperties(sd_bus_message* message, void* data, sd_bus_error*) {
        std::vector<int32_t> ids;
        if (sd_bus_message_enter_container(message, 'a', "i") > 0) {
            int32_t id = 0;
            while (sd_bus_message_read_basic(message, 'i', &id) > 0) {
                ids.push_back(id);
            }
            sd_bus_message_exit_container(message);
        }
        const std::vector<std::string> wanted = readStrings(message);
        uint32_t revision = 0;
        const StatusMenuEntry root = menuRoot(item(data), revision);
        return reply(message, [&](sd_bus_message* reply) {
            sd_bus_message_open_container(reply, 'a', "(ia{sv})");
            for (const int32_t id : ids) {
                const StatusMenuEntry* entry = entryOf(root, id);
                // An identifier the menu does not have is left out instead of failing the call:
                // asked for 1, 99 and 2 without an entry 99, the answer holds 1 and 2.
                if (entry != nullptr) {
                    sd_bus_message_open_container(reply, 'r', "ia{sv}");
                    sd_bus_message_append_basic(reply, 'i', &id);
                    appendProperties(reply, *entry, wanted);
                    sd_bus_message_close_container(reply);
                }
            }
            sd_bus_message_close_container(reply);
        });
    }

    static int getProperty(sd_bus_message* message, void* data, sd_bus_error* error) {
        int32_t id = 0;
        const char* name = nullptr;
        if (sd_bus_message_read(message, "is", &id, &name) < 0) {
            return sd_bus_error_set(error, kInvalidArgs, "GetProperty takes (i, s)");
        }
        uint32_t revision = 0;
        const StatusMenuEntry root = menuRoot(item(data), revision);
        const StatusMenuEntry* entry = entryOf(root, id);
        if (entry == nullptr) {
            return sd_bus_error_setf(error, kInvalidArgs, "no menu entry %d", id);
        }
        const auto value = propertyValue(*entry, name);
        // A property at its default is an error here, where the group call just leaves it out:
        // asking an enabled entry for "enabled" ends in this branch.
        if (!value) {
            return sd_bus_error_setf(error, kInvalidArgs, "menu entry %d has no %s", id, name);
        }
        return reply(message, [&](sd_bus_message* reply) { appendVariant(reply, *value); });
    }

    // A "clicked" event chooses the entry; hovering, opening and closing change nothing. False
    // when the menu has no such entry.
    static bool takeEvent(StatusNotifierItem& self, int32_t id, const std::string& kind) {
        uint32_t revision = 0;
        const StatusMenuEntry root = menuRoot(self, revision);
        const StatusMenuEntry* entry = findEntry(root.children, id);
        if (entry == nullptr) {
            return false;
        }
        // The desktop may send a click for a menu it drew earlier, so the entry is checked as it
        // is now. A click on a disabled entry, a separator or a submenu is accepted but chooses
        // nothing.
        if (kind == "clicked" && entry->enabled && !entry->isSeparator && entry->children.empty()) {
            self.chose(id);
        }
        return true;
    }

    static int event(sd_bus_message* message, void* data, sd_bus_error* error) {
        int32_t id = 0;
        const char* kind = nullptr;
        // The value and the timestamp that follow in the message are not needed and stay unread.
        if (sd_bus_message_read(message, "is", &id, &kind) < 0) {
            return sd_bus_error_set(error, kInvalidArgs, "Event takes (i, s, v, u)");
        }
        if (!takeEvent(item(data), id, kind)) {
            return sd_bus_error_setf(error, kInvalidArgs, "no menu entry %d", id);
        }
        return sd_bus_reply_method_return(message, "");
    }

    // Takes a batch of events and answers with the identifiers the menu does not have, where
    // event() would answer with an error. The known ones still take effect.
    static int eventGroup(sd_bus_message* message, void* data, sd_bus_error*) {
        std::vector<int32_t> unknown;
        if (sd_bus_message_enter_container(message, 'a', "(isvu)") > 0) {
            while (sd_bus_message_enter_container(message, 'r', "isvu") > 0) {
                int32_t id = 0;
                const char* kind = nullptr;
                if (sd_bus_message_read(message, "is", &id, &kind) >= 0 &&
                    !takeEvent(item(data), id, kind)) {
                    unknown.push_back(id);
                }
                // The value and timestamp have to be skipped: sd-bus does not leave a structure
                // before its end, and the next event could then not be entered.
                sd_bus_message_skip(message, "vu");
                sd_bus_message_exit_container(message);
            }
            sd_bus_message_exit_container(message);
        }
        return reply(message, [&](sd_bus_message* reply) {
            // The size is in bytes: two unknown identifiers make 2 * 4 = 8. With none it is 0 and
            // the array goes out empty.
            sd_bus_message_append_array(reply, 'i', unknown.data(),
                                        unknown.size() * sizeof(int32_t));
        });
    }

    // The menu is always whole: nothing to fill in before it opens.
    static int aboutToShow(sd_bus_message* message, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(message, "b", 0);
    }
    static int aboutToShowGroup(sd_bus_message* message, void*, sd_bus_error*) {
        // Each 0 is the element count of one array, so both go out empty.
        return sd_bus_reply_method_return(message, "aiai", 0, 0);
    }
    // Clicks on the icon itself: its menu is what it offers (ItemIsMenu).
    static int ignore(sd_bus_message* message, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(message, "");
    }

    // One getter answers for the whole item table and tells the properties apart by name. Each
    // branch has to append exactly the type its table row declares, so a new property that is not
    // a string needs a branch before the last line.
    static int itemProperty(sd_bus*, const char*, const char*, const char* property,
                            sd_bus_message* reply, void* data, sd_bus_error*) {
        StatusNotifierItem& self = item(data);
        // The lock covers only the copy; `id_` is const and is read without it.
        std::unique_lock lock(self.mutex_);
        const StatusIconContent content = self.content_;
        lock.unlock();
        const std::string name = property;
        if (name == "Category") {
            return sd_bus_message_append(reply, "s", "ApplicationStatus");
        }
        if (name == "Id") {
            return sd_bus_message_append(reply, "s", self.id_.c_str());
        }
        if (name == "Title") {
            return sd_bus_message_append(reply, "s", content.title.c_str());
        }
        if (name == "Status") {
            return sd_bus_message_append(reply, "s", statusText(content.urgency));
        }
        if (name == "WindowId") {
            return sd_bus_message_append(reply, "i", 0);
        }
        if (name == "IconName" || name == "AttentionIconName") {
            return sd_bus_message_append(reply, "s", content.iconName.c_str());
        }
        if (name == "ToolTip") {
            // The 0 is the element count of the pixmap array, which therefore takes no arguments;
            // title and text follow it.
            return sd_bus_message_append(reply, "(sa(iiay)ss)", content.iconName.c_str(), 0,
                                         content.title.c_str(), content.toolTip.c_str());
        }
        if (name == "ItemIsMenu") {
            return sd_bus_message_append(reply, "b", 1);
        }
        if (name == "Menu") {
            return sd_bus_message_append(reply, "o", StatusNotifierItem::kMenuPath);
        }
        if (name == "IconPixmap" || name == "AttentionIconPixmap" || name == "OverlayIconPixmap") {
            return sd_bus_message_append(reply, "a(iiay)", 0);
        }
        // Reached by OverlayIconName and AttentionMovieName, strings that this item leaves empty.
        return sd_bus_message_append(reply, "s", "");
    }

    static int menuProperty(sd_bus*, const char*, const char*, const char* property,
                            sd_bus_message* reply, void*, sd_bus_error*) {
        const std::string name = property;
        if (name == "Version") {
            return sd_bus_message_append(reply, "u", kMenuVersion);
        }
        if (name == "IconThemePath") {
            return sd_bus_message_append(reply, "as", 0);
        }
        return sd_bus_message_append(reply, "s", name == "TextDirection" ? "ltr" : "normal");
    }

    static int registered(sd_bus_message* reply, void* data, sd_bus_error*) {
        StatusNotifierItem& self = item(data);
        // With a null name this holds for any error, so each kind of failed call ends in
        // noWatcher.
        if (sd_bus_message_is_method_error(reply, nullptr)) {
            // No watcher at all is the usual case of a desktop without a tray; anything else it
            // answered is quoted.
            const bool absent =
                sd_bus_message_is_method_error(reply,
                                               "org.freedesktop.DBus.Error.ServiceUnknown") ||
                sd_bus_message_is_method_error(reply, "org.freedesktop.DBus.Error.NameHasNoOwner");
            const sd_bus_error* error = sd_bus_message_get_error(reply);
            // A refusal is kept as noWatcher too, and just the text differs. A refusal that
            // follows an absent watcher is therefore no change and gives no second note.
            self.noteRegistration(
                StatusNotifierItem::Registration::noWatcher,
                std::string("No tray: ") +
                    (absent ? std::string("no StatusNotifierWatcher on the session bus")
                            : std::string("the StatusNotifierWatcher refused the icon (") +
                                  (error && error->message ? error->message : "no reason") + ")") +
                    "; the icon appears once the desktop offers a tray");
        } else {
            self.noteRegistration(StatusNotifierItem::Registration::registered,
                                  "Tray: the icon is shown by the desktop's StatusNotifierWatcher");
        }
        return 1;
    }

    // A watcher that appears (a panel started again) is asked to show the item.
    static int watcherChanged(sd_bus_message* message, void* data, sd_bus_error*) {
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        // The new owner is empty when the name was given up, and then there is nobody to register
        // with. A first owner and a replacement both lead to a registration, because a watcher
        // that has just started has not been told of the item.
        if (sd_bus_message_read(message, "sss", &name, &before, &after) >= 0 && after != nullptr &&
            *after != '\0') {
            item(data).registerWithWatcher();
        }
        return 0;
    }
};

namespace {

// sd-bus keeps a pointer to the table instead of copying it, so the table must live as long as the
// connection. Properties marked CONST stay the same while the item lives; changes of the others
// are announced by show() with the New... signals, not with PropertiesChanged.
const sd_bus_vtable kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", &StatusNotifierItemCalls::itemProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", &StatusNotifierItemCalls::itemProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("Status", "s", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", &StatusNotifierItemCalls::itemProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &StatusNotifierItemCalls::itemProperty, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", &StatusNotifierItemCalls::itemProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", &StatusNotifierItemCalls::itemProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("ContextMenu", "ii", "", &StatusNotifierItemCalls::ignore, 0),
    SD_BUS_METHOD("Activate", "ii", "", &StatusNotifierItemCalls::ignore, 0),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", &StatusNotifierItemCalls::ignore, 0),
    SD_BUS_METHOD("Scroll", "is", "", &StatusNotifierItemCalls::ignore, 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

// The signatures are the contract of the handlers: "iias" is what getLayout() reads and
// "u(ia{sv}av)" what it appends, so a change on one side needs the other. The properties are
// constant because menuProperty() gives fixed values.
const sd_bus_vtable kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", &StatusNotifierItemCalls::menuProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", &StatusNotifierItemCalls::menuProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", &StatusNotifierItemCalls::menuProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", &StatusNotifierItemCalls::menuProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", &StatusNotifierItemCalls::getLayout, 0),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})",
                  &StatusNotifierItemCalls::getGroupProperties, 0),
    SD_BUS_METHOD("GetProperty", "is", "v", &StatusNotifierItemCalls::getProperty, 0),
    SD_BUS_METHOD("Event", "isvu", "", &StatusNotifierItemCalls::event, 0),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", &StatusNotifierItemCalls::eventGroup, 0),
    SD_BUS_METHOD("AboutToShow", "i", "b", &StatusNotifierItemCalls::aboutToShow, 0),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", &StatusNotifierItemCalls::aboutToShowGroup, 0),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

StatusNotifierItem::StatusNotifierItem(RunLoop& loop, std::string id,
                                       const std::optional<std::string>& address)
    : loop_(loop), id_(std::move(id)) {
    // Several items of one process (tests) each need a name of their own.
    static std::atomic<int> count{0};
    // In process 4711 the first item is "org.kde.StatusNotifierItem-4711-1" and the second ends in
    // "-2".
    busName_ =
        "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    connection_ = std::make_unique<BusConnection>(BusConnection::Bus::session, address);
    sd_bus* bus = connection_->bus();
    // arg0 narrows the signal to the watcher's own name, so other programs coming and going do not
    // reach the handler.
    const std::string watcherRule =
        std::string(
            "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
        kWatcherName + "'";
    // Each step runs only if the one before succeeded, and `result` keeps the first failure for
    // the exception. The null slots leave the registrations to the bus, so they last as long as
    // the connection.
    int result =
        sd_bus_add_object_vtable(bus, nullptr, kItemPath, kItemInterface, kItemVtable, this);
    if (result >= 0) {
        result =
            sd_bus_add_object_vtable(bus, nullptr, kMenuPath, kMenuInterface, kMenuVtable, this);
    }
    if (result >= 0) {
        result = sd_bus_add_match(bus, nullptr, watcherRule.c_str(),
                                  &StatusNotifierItemCalls::watcherChanged, this);
    }
    if (result >= 0) {
        // Claimed last, so that whoever sees the name finds both objects behind it. Without flags,
        // a name that is already taken is a failure and not a place in a queue.
        result = sd_bus_request_name(bus, busName_.c_str(), 0);
    }
    if (result < 0) {
        throw BusConnectionError("cannot serve the tray icon on the session bus (" +
                                 busErrorText(result, nullptr) + ")");
    }
}

// Defined here because the header only declares BusConnection, and unique_ptr needs the full type
// to delete it.
StatusNotifierItem::~StatusNotifierItem() = default;

void StatusNotifierItem::start() {
    connection_->start();
    // An sd_bus may be used by one thread at a time, and from here on that is the bus thread, so
    // the registration is posted to it.
    connection_->post([this](sd_bus*) { registerWithWatcher(); });
}

void StatusNotifierItem::show(StatusIconContent content) {
    StatusIconContent before;
    uint32_t revision = 0;
    {
        std::lock_guard lock(mutex_);
        if (content == content_) {
            return;
        }
        before = std::exchange(content_, std::move(content));
        // The revision starts at 1, so the first change makes it 2. It rises with each change of
        // content, also when the menu stays the same.
        revision = ++revision_;
    }
    // Posted after the new content is in place, since the desktop reads the properties again when
    // it hears the signals.
    connection_->post([this, before = std::move(before), revision](sd_bus* bus) {
        StatusIconContent now;
        {
            std::lock_guard lock(mutex_);
            // The comparison uses the content of this moment, not that of the call: after show(B)
            // and show(C) in quick succession the first task may already find C, and it announces
            // what a reader would get now.
            now = content_;
        }
        if (now.menu != before.menu) {
            // The 0 is the parent whose layout changed: the root, so the whole menu is to be read
            // again.
            sd_bus_emit_signal(bus, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", revision, 0);
        }
        if (now.title != before.title) {
            sd_bus_emit_signal(bus, kItemPath, kItemInterface, "NewTitle", "");
        }
        if (now.iconName != before.iconName) {
            sd_bus_emit_signal(bus, kItemPath, kItemInterface, "NewIcon", "");
            sd_bus_emit_signal(bus, kItemPath, kItemInterface, "NewAttentionIcon", "");
        }
        // The tool tip contains the title, so a new title alone changes it as well.
        if (now.toolTip != before.toolTip || now.title != before.title) {
            sd_bus_emit_signal(bus, kItemPath, kItemInterface, "NewToolTip", "");
        }
        if (now.urgency != before.urgency) {
            sd_bus_emit_signal(bus, kItemPath, kItemInterface, "NewStatus", "s",
                               statusText(now.urgency));
        }
    });
}

// Runs on the bus thread, from the task of start() and from watcherChanged(). The call is
// asynchronous so that a slow watcher does not hold up the menu; the answer arrives in
// registered().
void StatusNotifierItem::registerWithWatcher() {
    sd_bus_call_method_async(connection_->bus(), nullptr, kWatcherName, kWatcherPath, kWatcherName,
                             "RegisterStatusNotifierItem", &StatusNotifierItemCalls::registered,
                             this, "s", busName_.c_str());
}

void StatusNotifierItem::noteRegistration(Registration now, const std::string& text) {
    // Only a change is told: repeated failures give one note, and a watcher that restarts and
    // accepts the item again gives none.
    if (now == registration_) {
        return;
    }
    registration_ = now;
    // The weak pointer is checked before `this` is touched. The item is destroyed on the same loop
    // that runs the task, so it cannot go between the check and the call.
    loop_.post([this, alive = std::weak_ptr<int>(lifetime_), text] {
        if (alive.lock() && onNote) {
            onNote(text);
        }
    });
}

// Hands a click from the bus thread to the main loop, with the same guard as noteRegistration(): a
// click still queued when the item goes is dropped.
void StatusNotifierItem::chose(int32_t entryID) {
    loop_.post([this, alive = std::weak_ptr<int>(lifetime_), entryID] {
        if (alive.lock() && onEntryChosen) {
            onEntryChosen(entryID);
        }
    });
}

}  // namespace orvex
