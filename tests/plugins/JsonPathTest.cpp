/*
 * Looks up values in a JSON document by dotted path and by JSON pointer, and separates three
 * outcomes: a value, no value, and an error for a path that is malformed.
 */
#include <gtest/gtest.h>

#include "plugins/JsonPath.h"

namespace orvex {
namespace {

using nlohmann::json;

TEST(JsonPathTest, DottedPathsAndPointersReachTheSameValues) {
    const json document = json::parse(
        R"({"data":{"items":[{"name":"first"},{"name":"second","tags":["a"]}],"a/b":1,"n":null}})");
    // In a pointer "~1" stands for "/", so "/data/a~1b" reaches the key "a/b". A null that exists
    // is found and has empty text, unlike a missing key, which gives nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"data.items[1].name", "second"},
        {"/data/items/1/name", "second"},
        {"data.items[1].tags", R"(["a"])"},
        {"data.items[1].tags[0]", "a"},
        {"/data/a~1b", "1"},
        {"data.n", ""},
        {"data.items[2].name", std::nullopt},
        {"data.missing", std::nullopt},
        {"data.items.name", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        const auto found = JsonPath::find(document, path);
        EXPECT_EQ(found ? std::optional(JsonPath::text(*found)) : std::nullopt, expected) << path;
    }
}

TEST(JsonPathTest, PathsThatCannotBeReadAreErrors) {
    // The document is empty, so the error must come from the path's form. "~2" is no valid pointer
    // escape; only "~0" and "~1" are.
    for (const std::string path : {"a..b", "a[x]", "a[1", ".a", "a.", "/a/~2"}) {
        EXPECT_THROW(JsonPath::find(json::object(), path), std::invalid_argument) << path;
    }
}

}  // namespace
}  // namespace orvex
