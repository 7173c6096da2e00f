/*
 * Converts a bridge pack to JSON and back. Reading goes through Members, which checks that a value
 * is an object and carries its path along, so that a DocumentDecodingError names the exact member
 * at fault. Writing builds the same member names by hand, so a member added on one side has to be
 * added on the other. The data store is left to the document codec in both directions.
 */
#include "persistence/BridgePack.h"

#include <nlohmann/json.hpp>

#include "model/DocumentCodec.h"

namespace orvex {
namespace {

using nlohmann::json;

// The root has an empty path, so its members are named without a leading dot: "manifest", then
// "manifest.id".
std::string joinPath(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// The members of one JSON object, read with the paths that errors name.
class Members {
  public:
    // Keeps a reference to the JSON value, which must outlive this object; the path is its own
    // copy.
    Members(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) {
            throw DocumentDecodingError(path_, "expected an object");
        }
    }

    // A member that is present but null passes here; text() then rejects it as not being a string.
    const json& required(const std::string& key) const {
        const auto found = value_.find(key);
        if (found == value_.end()) {
            throw DocumentDecodingError(joinPath(path_, key), "required member is missing");
        }
        return *found;
    }
    // An explicit null counts as absent. The pointer leads into the JSON value and is valid only
    // as long as that is.
    const json* optional(const std::string& key) const {
        const auto found = value_.find(key);
        return found == value_.end() || found->is_null() ? nullptr : &*found;
    }
    std::string text(const std::string& key) const { return asText(required(key), key); }
    // Absent or null gives nothing, but a value of another type is still an error and is not
    // ignored.
    std::optional<std::string> optionalText(const std::string& key) const {
        const json* found = optional(key);
        return found ? std::optional(asText(*found, key)) : std::nullopt;
    }
    std::string path(const std::string& key) const { return joinPath(path_, key); }

  private:
    std::string asText(const json& value, const std::string& key) const {
        if (!value.is_string()) {
            throw DocumentDecodingError(joinPath(path_, key), "expected a string");
        }
        return value.get<std::string>();
    }

    const json& value_;
    std::string path_;
};

// The caller passes the full path, so a bad second tag is reported as "manifest.tags[1]". An empty
// array is accepted.
std::vector<std::string> readTags(const json& value, const std::string& path) {
    if (!value.is_array()) {
        throw DocumentDecodingError(path, "expected an array");
    }
    std::vector<std::string> tags;
    for (size_t index = 0; index < value.size(); ++index) {
        if (!value[index].is_string()) {
            throw DocumentDecodingError(path + "[" + std::to_string(index) + "]",
                                        "expected a string");
        }
        tags.push_back(value[index].get<std::string>());
    }
    return tags;
}

// Everything but "url" and "license" must be present, "tags" included. Members with other names
// are ignored.
BridgePackManifest readManifest(const json& value) {
    const Members members(value, "manifest");
    return BridgePackManifest{
        .id = members.text("id"),
        .name = members.text("name"),
        .description = members.text("description"),
        .version = members.text("version"),
        .author = members.text("author"),
        .targetAppBundleID = members.text("targetAppBundleID"),
        .targetAppName = members.text("targetAppName"),
        .minOrvexVersion = members.text("minOrvexVersion"),
        .tags = readTags(members.required("tags"), members.path("tags")),
        .url = members.optionalText("url"),
        .license = members.optionalText("license"),
    };
}

std::vector<AppShortcutRef> readAppShortcuts(const json& value) {
    if (!value.is_array()) {
        throw DocumentDecodingError("appKeyboardShortcuts", "expected an array");
    }
    std::vector<AppShortcutRef> shortcuts;
    for (size_t index = 0; index < value.size(); ++index) {
        // The index becomes part of the path: a third shortcut without a name is reported as
        // "appKeyboardShortcuts[2].name".
        const Members members(value[index], "appKeyboardShortcuts[" + std::to_string(index) + "]");
        shortcuts.push_back(AppShortcutRef{
            .name = members.text("name"),
            .shortcut = members.text("shortcut"),
            .menuPath = members.optionalText("menuPath"),
            .category = members.optionalText("category"),
            .notes = members.optionalText("notes"),
        });
    }
    return shortcuts;
}

// Leaves the member out instead of writing null, so an unset value reads back as unset. An empty
// string is set and is therefore written.
void putOptional(json& object, const char* key, const std::optional<std::string>& value) {
    if (value) {
        object[key] = *value;
    }
}

}  // namespace

json bridgePackToJson(const BridgePack& pack) {
    const BridgePackManifest& manifest = pack.manifest;
    json manifestJson = {
        {"id", manifest.id},
        {"name", manifest.name},
        {"description", manifest.description},
        {"version", manifest.version},
        {"author", manifest.author},
        {"targetAppBundleID", manifest.targetAppBundleID},
        {"targetAppName", manifest.targetAppName},
        {"minOrvexVersion", manifest.minOrvexVersion},
        {"tags", manifest.tags},
    };
    putOptional(manifestJson, "url", manifest.url);
    putOptional(manifestJson, "license", manifest.license);
    // Starts as an explicit array, because a default json value is null and a pack without
    // shortcuts should still write [].
    json shortcuts = json::array();
    for (const AppShortcutRef& shortcut : pack.appKeyboardShortcuts) {
        json entry = {{"name", shortcut.name}, {"shortcut", shortcut.shortcut}};
        putOptional(entry, "menuPath", shortcut.menuPath);
        putOptional(entry, "category", shortcut.category);
        putOptional(entry, "notes", shortcut.notes);
        shortcuts.push_back(std::move(entry));
    }
    return json{
        {"manifest", std::move(manifestJson)},
        {"dataStore", toJson(pack.dataStore)},
        {"aiSystemPrompt", pack.aiSystemPrompt},
        {"appKeyboardShortcuts", std::move(shortcuts)},
    };
}

BridgePack bridgePackFromJson(const json& value) {
    // The empty path marks the root of the document.
    const Members members(value, "");
    BridgePack pack;
    pack.manifest = readManifest(members.required("manifest"));
    // The path is passed on so that the codec can start from "dataStore" when it names a place.
    pack.dataStore = fromJson<DataStore>(members.required("dataStore"), "dataStore");
    pack.aiSystemPrompt = members.text("aiSystemPrompt");
    // The only top-level member that may be missing or null; the list then stays as BridgePack
    // initialises it. The first fault anywhere throws, so a half-filled pack is never returned.
    if (const json* shortcuts = members.optional("appKeyboardShortcuts")) {
        pack.appKeyboardShortcuts = readAppShortcuts(*shortcuts);
    }
    return pack;
}

}  // namespace orvex
