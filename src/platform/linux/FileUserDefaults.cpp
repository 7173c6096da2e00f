/*
 * Keeps preferences as one JSON object in a file, with no copy in memory: a lookup parses the
 * file, and a change parses it, edits the object and writes the whole of it back. Both hold the
 * mutex throughout and go through read(), which yields an empty object when it finds nothing
 * usable. Only change() asks for the reason, since it must move an undecodable file aside before
 * it writes.
 */
#include "platform/linux/FileUserDefaults.h"

#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/UndecodableFile.h"

namespace orvex {

nlohmann::json FileUserDefaults::read(std::string* unreadable) const {
    std::error_code missing;
    // A missing file leaves the reason empty, so change() treats it as a first save rather than as
    // a file to set aside.
    if (!std::filesystem::exists(file_, missing)) {
        return nlohmann::json::object();
    }
    try {
        nlohmann::json stored = nlohmann::json::parse(readFile(file_));
        if (stored.is_object()) {
            return stored;
        }
        if (unreadable != nullptr) {
            *unreadable = "the file holds no JSON object";
        }
    } catch (const std::exception& error) {
        if (unreadable != nullptr) {
            *unreadable = error.what();
        }
    }
    return nlohmann::json::object();
}

std::optional<nlohmann::json> FileUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const nlohmann::json stored = read(nullptr);
    const auto found = stored.find(key);
    if (found == stored.end()) {
        return std::nullopt;
    }
    return *found;
}

void FileUserDefaults::setValue(const std::string& key, const nlohmann::json& value) {
    change(key, &value);
}

void FileUserDefaults::removeValue(const std::string& key) {
    try {
        change(key, nullptr);
    } catch (const UserDefaultsError&) {
        // Removing reports nothing; a value that could not be removed is still there to read.
    }
}

// A null pointer means removal. A JSON null passed to setValue arrives as a valid pointer and is
// stored as a value.
void FileUserDefaults::change(const std::string& key, const nlohmann::json* value) {
    std::lock_guard lock(mutex_);
    std::string unreadable;
    nlohmann::json stored = read(&unreadable);
    // This has to come before the write below, which would otherwise replace contents nobody could
    // read.
    if (!unreadable.empty() && !setAsideUndecodableFile(file_, unreadable, "UserDefaults")) {
        throw UserDefaultsError("Cannot save the preference \"" + key + "\": " + file_.string() +
                                " cannot be read and cannot be moved aside");
    }
    if (value != nullptr) {
        stored[key] = *value;
    } else if (stored.erase(key) == 0 && unreadable.empty()) {
        // The key was not stored, so the file need not be rewritten. If an undecodable file was
        // just set aside, the write goes ahead and puts an empty object in its place.
        return;
    }
    try {
        createPrivateFolder(file_.parent_path());
        writeFileAtomically(file_, stored.dump(2) + "\n");
    } catch (const std::exception& error) {
        throw UserDefaultsError("Cannot save the preference \"" + key + "\": " + error.what());
    }
}

}  // namespace orvex
