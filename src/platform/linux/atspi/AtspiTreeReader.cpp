#include "platform/linux/atspi/AtspiTreeReader.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace orvex {
namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
// A bound on each answer, so that a hung application cannot hold the walk for long.
constexpr int kReplyTimeoutMs = 2000;
constexpr uint32_t kScreenCoordinates = 0;

DBusPendingCall* send(DBusConnection* bus, const AtspiRawNode& node, const char* interface,
                      const char* method, const char* stringArgument = nullptr,
                      const uint32_t* numberArgument = nullptr) {
    DBusMessage* message =
        dbus_message_new_method_call(node.busName.c_str(), node.path.c_str(), interface, method);
    if (message == nullptr) {
        return nullptr;
    }
    if (stringArgument != nullptr) {
        dbus_message_append_args(message, DBUS_TYPE_STRING, &stringArgument, DBUS_TYPE_INVALID);
    }
    if (numberArgument != nullptr) {
        dbus_message_append_args(message, DBUS_TYPE_UINT32, numberArgument, DBUS_TYPE_INVALID);
    }
    DBusPendingCall* pending = nullptr;
    if (!dbus_connection_send_with_reply(bus, message, &pending, kReplyTimeoutMs)) {
        pending = nullptr;
    }
    dbus_message_unref(message);
    return pending;
}

// The answer to a request, or nothing when it failed.
DBusMessage* reply(DBusPendingCall* pending) {
    if (pending == nullptr) {
        return nullptr;
    }
    dbus_pending_call_block(pending);
    DBusMessage* message = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(pending);
    if (message != nullptr && dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_ERROR) {
        dbus_message_unref(message);
        return nullptr;
    }
    return message;
}

void readRole(DBusMessage* message, AtspiRawNode& node) {
    DBusMessageIter iter;
    if (dbus_message_iter_init(message, &iter) &&
        dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
        dbus_message_iter_get_basic(&iter, &node.role);
    }
}

void readProperties(DBusMessage* message, AtspiRawNode& node) {
    DBusMessageIter iter;
    DBusMessageIter entries;
    if (!dbus_message_iter_init(message, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
        return;
    }
    dbus_message_iter_recurse(&iter, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        DBusMessageIter variant;
        const char* key = nullptr;
        dbus_message_iter_recurse(&entries, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &variant);
        const int type = dbus_message_iter_get_arg_type(&variant);
        if (type == DBUS_TYPE_STRING &&
            (std::strcmp(key, "Name") == 0 || std::strcmp(key, "Description") == 0)) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&variant, &text);
            (std::strcmp(key, "Name") == 0 ? node.name : node.description) = text;
        } else if (type == DBUS_TYPE_INT32 && std::strcmp(key, "ChildCount") == 0) {
            dbus_message_iter_get_basic(&variant, &node.childCount);
        }
        dbus_message_iter_next(&entries);
    }
}

void readStates(DBusMessage* message, AtspiRawNode& node) {
    DBusMessageIter iter;
    DBusMessageIter words;
    if (!dbus_message_iter_init(message, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
        return;
    }
    dbus_message_iter_recurse(&iter, &words);
    for (int shift = 0; shift < 64 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32;
         shift += 32) {
        uint32_t word = 0;
        dbus_message_iter_get_basic(&words, &word);
        node.states |= static_cast<uint64_t>(word) << shift;
        dbus_message_iter_next(&words);
    }
}

void readExtents(DBusMessage* message, AtspiRawNode& node) {
    DBusMessageIter iter;
    DBusMessageIter fields;
    if (!dbus_message_iter_init(message, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT) {
        return;
    }
    dbus_message_iter_recurse(&iter, &fields);
    std::array<int32_t, 4> values{};
    for (int32_t& value : values) {
        if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_INT32) {
            return;
        }
        dbus_message_iter_get_basic(&fields, &value);
        dbus_message_iter_next(&fields);
    }
    node.frame = makeRect(values[0], values[1], values[2], values[3]);
}

// The children as (bus name, path) pairs; false when the answer is not a list of them.
bool readChildren(DBusMessage* message, std::vector<std::pair<std::string, std::string>>& out) {
    DBusMessageIter iter;
    DBusMessageIter items;
    if (!dbus_message_iter_init(message, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus_message_iter_recurse(&iter, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT) {
        DBusMessageIter pair;
        const char* busName = nullptr;
        const char* path = nullptr;
        dbus_message_iter_recurse(&items, &pair);
        dbus_message_iter_get_basic(&pair, &busName);
        dbus_message_iter_next(&pair);
        dbus_message_iter_get_basic(&pair, &path);
        out.emplace_back(busName, path);
        dbus_message_iter_next(&items);
    }
    return true;
}

}  // namespace

std::optional<std::vector<AtspiRawNode>> readAtspiTree(DBusConnection* bus,
                                                       const std::string& busName,
                                                       const std::string& path, size_t maxDepth,
                                                       size_t maxChildren, size_t maxNodes) {
    std::vector<AtspiRawNode> nodes{AtspiRawNode{busName, path}};
    size_t levelStart = 0;
    const char* accessible = kAccessible;
    for (size_t depth = 0; levelStart < nodes.size(); ++depth) {
        const size_t levelEnd = nodes.size();
        struct Requests {
            DBusPendingCall* role;
            DBusPendingCall* properties;
            DBusPendingCall* states;
            DBusPendingCall* extents;
            DBusPendingCall* children;
        };
        std::vector<Requests> requests;
        requests.reserve(levelEnd - levelStart);
        for (size_t index = levelStart; index < levelEnd; ++index) {
            const AtspiRawNode& node = nodes[index];
            requests.push_back(
                {send(bus, node, kAccessible, "GetRole"),
                 send(bus, node, DBUS_INTERFACE_PROPERTIES, "GetAll", accessible),
                 send(bus, node, kAccessible, "GetState"),
                 send(bus, node, "org.a11y.atspi.Component", "GetExtents", nullptr,
                      &kScreenCoordinates),
                 depth < maxDepth ? send(bus, node, kAccessible, "GetChildren") : nullptr});
        }
        bool complete = true;
        for (size_t index = levelStart; index < levelEnd; ++index) {
            const Requests& sent = requests[index - levelStart];
            const std::array<std::pair<DBusPendingCall*, void (*)(DBusMessage*, AtspiRawNode&)>, 4>
                readers{{{sent.role, readRole},
                         {sent.properties, readProperties},
                         {sent.states, readStates},
                         {sent.extents, readExtents}}};
            for (const auto& [pending, read] : readers) {
                if (DBusMessage* message = reply(pending)) {
                    read(message, nodes[index]);
                    dbus_message_unref(message);
                }
            }
            if (depth >= maxDepth) {
                continue;
            }
            std::vector<std::pair<std::string, std::string>> children;
            DBusMessage* message = reply(sent.children);
            const bool listed = message != nullptr && readChildren(message, children);
            if (message != nullptr) {
                dbus_message_unref(message);
            }
            if (!listed) {
                // Every request still waiting is answered and dropped before giving up.
                complete = false;
                continue;
            }
            const size_t room = maxNodes > nodes.size() ? maxNodes - nodes.size() : 0;
            if (children.size() > std::min(maxChildren, room)) {
                children.resize(std::min(maxChildren, room));
            }
            for (auto& [childBus, childPath] : children) {
                AtspiRawNode child{std::move(childBus), std::move(childPath), depth + 1, index};
                nodes.push_back(std::move(child));
            }
        }
        if (!complete) {
            return std::nullopt;
        }
        levelStart = levelEnd;
    }
    return nodes;
}

}  // namespace orvex
