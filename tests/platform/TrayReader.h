/*
 * Plays the tray's side of the com.canonical.dbusmenu protocol over a bus connection of its own,
 * so that tests can see and use a menu as a desktop would. The calls block until the item replies,
 * so the item has to be served from elsewhere meanwhile. Identifiers come from layout(), directly
 * or through idOf(), and go back into the clicks and property reads. Signals only queue up on the
 * connection and are counted when process() is called. An sd-bus connection is not thread-safe, so
 * one reader belongs to one thread.
 */
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex::testing {

// A tray as a desktop runs it: it reads the item's menu layout, clicks entries and counts the
// menu's LayoutUpdated signals.
class TrayReader {
  public:
    static constexpr const char* kMenuPath = "/MenuBar";

    TrayReader(const std::string& address, std::string item) : item_(std::move(item)) {
        sd_bus_new(&bus_);
        // The address and the client flag have to be set before the start. The flag makes sd-bus
        // say Hello to the bus daemon, without which the connection gets no name and cannot call
        // others.
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) {
            throw std::runtime_error("the tray reader cannot reach the bus");
        }
        // No slot is kept, so the match lives as long as the connection. The handler gets this
        // object's address, which stays valid because the class can be neither copied nor moved.
        // The parameter item has been moved from by now, hence item_.
        sd_bus_match_signal(bus_, nullptr, item_.c_str(), kMenuPath, "com.canonical.dbusmenu",
                            "LayoutUpdated", &TrayReader::updated, this);
    }
    ~TrayReader() { sd_bus_flush_close_unref(bus_); }

    // The whole menu: one line per entry, "label #id", submenus indented, disabled entries in
    // brackets, separators as "---".
    std::vector<std::string> layout() {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // Parent 0 is the root, depth -1 asks for all levels, and the last 0 is the length of an
        // empty name list, which asks for all properties.
        const int result =
            sd_bus_call_method(bus_, item_.c_str(), kMenuPath, "com.canonical.dbusmenu",
                               "GetLayout", &error, &reply, "iias", 0, -1, 0);
        std::vector<std::string> lines;
        if (result < 0) {
            lines.push_back(std::string("error: ") + (error.message ? error.message : ""));
        } else {
            uint32_t revision = 0;
            // The revision is not used, but it has to be read to bring the reader to the layout
            // that follows it.
            sd_bus_message_read(reply, "u", &revision);
            readEntry(reply, "", lines);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        // The root's own line says nothing, and its entries are not indented.
        if (!lines.empty() && !lines.front().starts_with("error")) {
            lines.erase(lines.begin());
            for (std::string& line : lines) {
                // Entries below the root were read with an indent of at least two spaces, so this
                // cuts no label: "    Report #7" becomes "  Report #7".
                line.erase(0, 2);
            }
        }
        return lines;
    }

    // Reads the layout afresh and takes the first line in menu order that contains the label right
    // before its mark. The end of a longer label matches too, and a disabled entry matches only
    // with its closing bracket, as in "Quit]". Gives -1 if there is no match.
    int32_t idOf(const std::string& label) {
        for (const std::string& line : layout()) {
            const auto mark = line.rfind(" #");
            if (mark != std::string::npos && line.find(label + " #") != std::string::npos) {
                return std::stoi(line.substr(mark + 2));
            }
        }
        return -1;
    }

    // The item's refusal, if it refuses.
    std::string click(int32_t id) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // The event's data is a variant, passed as its type "s" and an empty text; the final 0 is
        // the timestamp. The refusal is copied out before the error that owns its text is freed.
        sd_bus_call_method(bus_, item_.c_str(), kMenuPath, "com.canonical.dbusmenu", "Event",
                           &error, nullptr, "isvu", id, "clicked", "s", "", 0u);
        std::string refusal = error.message ? error.message : "";
        sd_bus_error_free(&error);
        return refusal;
    }

    // Clicks several entries in one call, as some trays do; the identifiers the item does not
    // know come back.
    std::vector<int32_t> clickGroup(const std::vector<int32_t>& ids) {
        sd_bus_message* call = nullptr;
        sd_bus_message_new_method_call(bus_, &call, item_.c_str(), kMenuPath,
                                       "com.canonical.dbusmenu", "EventGroup");
        // The array is built by hand because the number of entries is known only at run time.
        sd_bus_message_open_container(call, 'a', "(isvu)");
        for (const int32_t id : ids) {
            sd_bus_message_append(call, "(isvu)", id, "clicked", "s", "", 0u);
        }
        sd_bus_message_close_container(call);
        sd_bus_message* reply = nullptr;
        std::vector<int32_t> unknown;
        // A failed call leaves the list empty, just as a call does in which the item knew all the
        // identifiers.
        if (sd_bus_call(bus_, call, 0, nullptr, &reply) >= 0) {
            const void* data = nullptr;
            size_t size = 0;
            sd_bus_message_read_array(reply, 'i', &data, &size);
            // The data lies inside the reply, so it is copied before the reply is released. The
            // size is in bytes: 8 bytes are two identifiers.
            const auto* first = static_cast<const int32_t*>(data);
            unknown.assign(first, first + size / sizeof(int32_t));
        }
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        return unknown;
    }

    // One text property of an entry (GetProperty), or the item's refusal.
    std::string textProperty(int32_t id, const std::string& name) {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::string text;
        if (sd_bus_call_method(bus_, item_.c_str(), kMenuPath, "com.canonical.dbusmenu",
                               "GetProperty", &error, &reply, "is", id, name.c_str()) >= 0) {
            const char* value = nullptr;
            // A variant that does not hold a string cannot be read this way; value then stays null
            // and the result is empty.
            sd_bus_message_read(reply, "v", "s", &value);
            text = value ? value : "";
        } else {
            text = std::string("error: ") + (error.message ? error.message : "");
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return text;
    }

    // Takes in the signals that have arrived.
    void process() {
        // Each call handles one step and returns 0 when nothing is left. It does not wait, so a
        // signal still on its way is counted by a later process().
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
    }

    std::atomic<int> layoutUpdates{0};

  private:
    static int updated(sd_bus_message*, void* self, sd_bus_error*) {
        ++static_cast<TrayReader*>(self)->layoutUpdates;
        return 0;
    }

    // Reads one (ia{sv}av) structure: the identifier, the properties and the children. The entry's
    // line is added before its children are read, which gives the lines in menu order.
    static void readEntry(sd_bus_message* reply, const std::string& indent,
                          std::vector<std::string>& lines) {
        int32_t id = 0;
        sd_bus_message_enter_container(reply, 'r', "ia{sv}av");
        sd_bus_message_read_basic(reply, 'i', &id);
        std::string label;
        // The protocol lets an item leave out properties that have their default value, so an
        // entry that does not mention "enabled" is enabled.
        bool enabled = true;
        bool separator = false;
        sd_bus_message_enter_container(reply, 'a', "{sv}");
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* name = nullptr;
            sd_bus_message_read_basic(reply, 's', &name);
            const std::string property = name;
            if (property == "enabled") {
                int value = 1;
                sd_bus_message_read(reply, "v", "b", &value);
                enabled = value != 0;
            } else if (property == "label" || property == "type") {
                const char* value = nullptr;
                sd_bus_message_read(reply, "v", "s", &value);
                if (property == "label") {
                    label = value;
                } else {
                    separator = std::string(value) == "separator";
                }
            } else {
                // An unused value must still be consumed, because a container can only be left
                // once it has been read to its end.
                sd_bus_message_skip(reply, "v");
            }
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
        // A disabled "Paste" with identifier 7, one level below the root, gives "  [Paste] #7". A
        // separator gets no mark, so idOf() passes over it.
        lines.push_back(separator ? indent + "---"
                                  : indent + (enabled ? label : "[" + label + "]") + " #" +
                                        std::to_string(id));
        sd_bus_message_enter_container(reply, 'a', "v");
        // Each child is wrapped in a variant, which has to be entered and left around the
        // recursive read.
        while (sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
            readEntry(reply, indent + "  ", lines);
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
        sd_bus_message_exit_container(reply);
    }

    sd_bus* bus_ = nullptr;
    std::string item_;
};

// Lines without their identifiers, for comparing whole menus.
inline std::vector<std::string> labels(std::vector<std::string> lines) {
    // The last mark is the one readEntry() added, so a label with a mark of its own keeps it:
    // "Issue #4 #12" becomes "Issue #4".
    for (std::string& line : lines) {
        if (const auto mark = line.rfind(" #"); mark != std::string::npos) {
            line.erase(mark);
        }
    }
    return lines;
}

}  // namespace orvex::testing
