#include "platform/linux/SecretServiceStore.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/linux/FileSecretStore.h"

namespace orvex {
namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
constexpr int kBusTimeoutMilliseconds = 2000;

// Items are found by these two attributes; the schema name lets other keyring clients show
// them as generic passwords.
const SecretSchema* schema() {
    static const SecretSchema instance = [] {
        SecretSchema value{};
        value.name = "org.freedesktop.Secret.Generic";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0].name = "service";
        value.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        value.attributes[1].name = "account";
        value.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return value;
    }();
    return &instance;
}

// Turns a GLib failure into SecretStoreError. libsecret's messages describe the bus or the
// keyring, never the value being stored.
[[noreturn]] void fail(GError* error, std::string_view action) {
    std::string message = "The Secret Service could not " + std::string(action);
    if (error != nullptr) {
        message += ": ";
        message += error->message;
        g_error_free(error);
    }
    throw SecretStoreError(message);
}

// Whether a session bus address is known without starting anything: GLib would otherwise try
// to launch a bus for the X display.
bool hasSessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return false;
    }
    std::error_code ignored;
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
}

// Calls a method of the bus itself that answers one boolean or one string list.
GVariant* callBus(GDBusConnection* bus, const char* method, GVariant* parameters,
                  const GVariantType* replyType) {
    return g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, replyType, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMilliseconds, nullptr, nullptr);
}

}  // namespace

bool SecretServiceStore::isReachable() {
    if (!hasSessionBus()) {
        return false;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return false;
    }
    bool reachable = false;
    if (GVariant* owned = callBus(bus, "NameHasOwner", g_variant_new("(s)", kSecretsBusName),
                                  G_VARIANT_TYPE("(b)"))) {
        gboolean hasOwner = FALSE;
        g_variant_get(owned, "(b)", &hasOwner);
        reachable = hasOwner != FALSE;
        g_variant_unref(owned);
    }
    if (!reachable) {
        if (GVariant* names =
                callBus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"))) {
            GVariantIter* iterator = nullptr;
            const gchar* name = nullptr;
            g_variant_get(names, "(as)", &iterator);
            while (g_variant_iter_loop(iterator, "&s", &name)) {
                if (std::string_view(name) == kSecretsBusName) {
                    reachable = true;
                }
            }
            g_variant_iter_free(iterator);
            g_variant_unref(names);
        }
    }
    g_object_unref(bus);
    return reachable;
}

std::optional<std::string> SecretServiceStore::read(const std::string& service,
                                                    const std::string& account) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) {
        fail(error, "look up an item");
    }
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string result(value);
    secret_password_free(value);
    return result;
}

void SecretServiceStore::write(const std::string& service, const std::string& account,
                               const std::string& value) {
    GError* error = nullptr;
    const std::string label = service + " (" + account + ")";
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
        "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr || stored == FALSE) {
        fail(error, "store an item");
    }
}

bool SecretServiceStore::remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) {
        fail(error, "delete an item");
    }
    return removed != FALSE;
}

std::shared_ptr<SecretStore> makeSecretStore(const Paths& paths) {
    if (SecretServiceStore::isReachable()) {
        return std::make_shared<SecretServiceStore>();
    }
    return std::make_shared<FileSecretStore>(FileSecretStore::defaultFile(paths));
}

}  // namespace orvex
