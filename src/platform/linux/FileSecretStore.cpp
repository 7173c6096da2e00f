#include "platform/linux/FileSecretStore.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/SystemLog.h"

namespace orvex {
namespace {

using Json = nlohmann::json;

// A damaged secrets file still holds every secret it could hold before, so it is never written
// over: every write is refused until the user repairs or removes it. Said once per process in
// the system log, with the reason but never the parser's own message, which would quote bytes
// around the fault that may be part of a secret.
[[noreturn]] void damaged(const std::filesystem::path& file, const std::string& reason) {
    static std::once_flag logged;
    std::call_once(logged, [&] {
        SystemLog::write("SecretStore", "The secrets file " + file.string() + " does not decode (" +
                                            reason +
                                            "); it is left untouched and not written over");
    });
    throw SecretStoreError("The secrets file " + file.string() + " is damaged (" + reason +
                           "); it is left untouched");
}

// The file's contents; an empty object when the file does not exist yet. The messages name the
// file and never quote its contents, since the parser's own messages would show the bytes
// around the fault, which may be part of a secret.
Json loadItems(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFile(file);
    } catch (const FileError& error) {
        if (error.errorNumber() == ENOENT) {
            return Json::object();
        }
        throw SecretStoreError("The secrets file " + file.string() +
                               " cannot be read: " + std::strerror(error.errorNumber()));
    }
    Json items;
    try {
        items = Json::parse(text);
    } catch (const Json::parse_error& error) {
        damaged(file, "not JSON: syntax error at byte " + std::to_string(error.byte));
    }
    if (!items.is_object()) {
        damaged(file, "not a JSON object of services");
    }
    for (const auto& [service, accounts] : items.items()) {
        if (!accounts.is_object()) {
            damaged(file, "the accounts of a service are not a JSON object");
        }
        for (const auto& [account, value] : accounts.items()) {
            if (!value.is_string()) {
                damaged(file, "the value of an account is not text");
            }
        }
    }
    return items;
}

void storeItems(const std::filesystem::path& file, const Json& items) {
    std::string text;
    try {
        text = items.dump(2) + "\n";
    } catch (const Json::type_error&) {
        // The serialiser's message would quote the offending byte of the secret.
        throw SecretStoreError("A secret for " + file.string() + " is not UTF-8 text");
    }
    try {
        createDirectories(file.parent_path(), kOwnerOnlyFolder);
        writeFileAtomically(file, text, kOwnerReadWrite);
    } catch (const FileError& error) {
        throw SecretStoreError("The secrets file " + file.string() +
                               " cannot be written: " + std::strerror(error.errorNumber()));
    }
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileSecretStore::defaultFile(const Paths& paths) {
    return paths.supportFolder() / "secrets.json";
}

std::optional<std::string> FileSecretStore::read(const std::string& service,
                                                 const std::string& account) {
    std::lock_guard lock(mutex_);
    const Json items = loadItems(file_);
    const auto accounts = items.find(service);
    if (accounts == items.end()) {
        return std::nullopt;
    }
    const auto value = accounts->find(account);
    if (value == accounts->end()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

void FileSecretStore::write(const std::string& service, const std::string& account,
                            const std::string& value) {
    std::lock_guard lock(mutex_);
    Json items = loadItems(file_);
    items[service][account] = value;
    storeItems(file_, items);
}

bool FileSecretStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    Json items = loadItems(file_);
    const auto accounts = items.find(service);
    if (accounts == items.end() || accounts->erase(account) == 0) {
        return false;
    }
    if (accounts->empty()) {
        items.erase(accounts);
    }
    storeItems(file_, items);
    return true;
}

}  // namespace orvex
