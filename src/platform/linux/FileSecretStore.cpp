#include "platform/linux/FileSecretStore.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/AtomicFile.h"

namespace orvex {
namespace {

using Json = nlohmann::json;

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
    Json items = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (items.is_discarded() || !items.is_object()) {
        throw SecretStoreError("The secrets file " + file.string() +
                               " is damaged; it is left untouched");
    }
    for (const auto& [service, accounts] : items.items()) {
        if (!accounts.is_object()) {
            throw SecretStoreError("The secrets file " + file.string() +
                                   " is damaged; it is left untouched");
        }
        for (const auto& [account, value] : accounts.items()) {
            if (!value.is_string()) {
                throw SecretStoreError("The secrets file " + file.string() +
                                       " is damaged; it is left untouched");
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
