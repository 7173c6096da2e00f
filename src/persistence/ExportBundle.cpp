/*
 * Turns an ExportBundle into JSON text and back. Writing puts the members into one object and
 * dumps it; reading checks the parsed value member by member and gathers the faults in a list
 * instead of stopping at the first. Both ways of reading share that one pass: decodeExportBundle
 * is strict and throws the first fault listed, while readExportBundle hands back what could be
 * read along with the list. The result can be relied on as whole only if the list stayed empty.
 */
#include "persistence/ExportBundle.h"

#include <nlohmann/json.hpp>

#include "base/DateFormats.h"
#include "base/JsonInput.h"
#include "model/DocumentCodec.h"

namespace orvex {
namespace {

using nlohmann::json;

// The wording is meant to follow "found ", as in "expected an array, found a string". The JSON
// library keeps signed and unsigned integers as separate types, so both share one phrase.
std::string describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        case json::value_t::number_float:
            return "a number with a fraction";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

template <class T>
json arrayOf(const std::vector<T>& entities) {
    // Starting from an explicit array makes an empty vector come out as [] and not as null, which
    // readEntities would refuse as mistyped.
    json array = json::array();
    for (const T& entity : entities) {
        array.push_back(toJson(entity));
    }
    return array;
}

// Reads the entity array under `key` into `out`, adding a problem for a missing or mistyped
// array and for each entity that does not decode.
template <class T>
void readEntities(const json& bundle, const char* key, std::vector<T>& out,
                  std::vector<BundleProblem>& problems) {
    const auto found = bundle.find(key);
    if (found == bundle.end()) {
        problems.push_back({key, "required member is missing"});
        return;
    }
    if (!found->is_array()) {
        problems.push_back({key, "expected an array, found " + describe(*found)});
        return;
    }
    out.reserve(found->size());
    for (size_t index = 0; index < found->size(); ++index) {
        // The try block sits inside the loop so that one bad entity does not hide the faults of
        // those after it. A failed entity is skipped: if index 1 of three fails, `out` holds two
        // entities and its positions no longer match those in the file.
        try {
            out.push_back(
                fromJson<T>((*found)[index], std::string(key) + "[" + std::to_string(index) + "]"));
        } catch (const DocumentDecodingError& error) {
            problems.push_back({error.path(), error.problem()});
        }
    }
}

// Decodes what it can of `value` and lists every problem; the bundle is whole only when the
// list is empty.
ExportBundle readBundle(const json& value, std::vector<BundleProblem>& problems) {
    // A member that fails its check keeps its default, so a missing version still reads as
    // kCurrentVersion; only `problems` tells the two cases apart.
    ExportBundle bundle;
    if (!value.is_object()) {
        problems.push_back({"", "expected an object, found " + describe(value)});
        return bundle;
    }
    // The unsigned range is tested first because is_number_integer() is also true for unsigned
    // values. Without that test 9223372036854775808, one above INT64_MAX, would turn negative in
    // the conversion to int64_t.
    const auto version = value.find("version");
    if (version == value.end()) {
        problems.push_back({"version", "required member is missing"});
    } else if (version->is_number_unsigned() && version->get<uint64_t>() > INT64_MAX) {
        problems.push_back({"version", "expected a number, found one out of range"});
    } else if (!version->is_number_integer()) {
        problems.push_back({"version", "expected an integer, found " + describe(*version)});
    } else {
        bundle.version = version->get<int64_t>();
    }
    const auto date = value.find("exportDate");
    if (date == value.end()) {
        problems.push_back({"exportDate", "required member is missing"});
    } else if (!date->is_string()) {
        problems.push_back({"exportDate", "expected a string, found " + describe(*date)});
    } else if (const auto parsed = parseISO8601(date->get_ref<const std::string&>())) {
        bundle.exportDate = *parsed;
    } else {
        problems.push_back({"exportDate", "expected an ISO 8601 date-time"});
    }
    // The order of these calls fixes the order of the problems, and so which one
    // decodeExportBundle reports: with both a bad action and a missing "menus", the action is
    // named.
    readEntities(value, "actions", bundle.actions, problems);
    readEntities(value, "shortcuts", bundle.shortcuts, problems);
    readEntities(value, "launchers", bundle.launchers, problems);
    readEntities(value, "contexts", bundle.contexts, problems);
    readEntities(value, "menus", bundle.menus, problems);
    readEntities(value, "palettes", bundle.palettes, problems);
    return bundle;
}

}  // namespace

// The reader requires each of these keys, so they are written even when their arrays are empty. A
// key added here must be handled in readBundle too.
std::string encodeExportBundle(const ExportBundle& bundle) {
    json value = json::object();
    value["version"] = bundle.version;
    value["exportDate"] = formatISO8601(bundle.exportDate);
    value["actions"] = arrayOf(bundle.actions);
    value["shortcuts"] = arrayOf(bundle.shortcuts);
    value["launchers"] = arrayOf(bundle.launchers);
    value["contexts"] = arrayOf(bundle.contexts);
    value["menus"] = arrayOf(bundle.menus);
    value["palettes"] = arrayOf(bundle.palettes);
    // The default object type keeps its keys sorted, so the text comes out sorted too.
    return value.dump(2) + "\n";
}

ExportBundle decodeExportBundle(std::string_view text) {
    const json value = parseOutsideJson(text);
    // A failed parse arrives as a discarded value, not as an exception, and is caught here so that
    // the message speaks of the JSON and not of a wrong type.
    if (value.is_discarded()) {
        throw DocumentDecodingError("", "not valid JSON");
    }
    std::vector<BundleProblem> problems;
    ExportBundle bundle = readBundle(value, problems);
    if (!problems.empty()) {
        throw DocumentDecodingError(problems.front().path, problems.front().problem);
    }
    return bundle;
}

ExportBundle readExportBundle(const json& value, std::vector<BundleProblem>& problems) {
    return readBundle(value, problems);
}

bool looksLikeExportBundle(const json& value) {
    return value.is_object() && (value.contains("exportDate") || value.contains("version"));
}

}  // namespace orvex
