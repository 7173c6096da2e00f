#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvex {

// The deepest nesting of arrays and objects that any reader of outside JSON accepts (requests
// on stdin and local sockets, documents, bundles, scripts). The JSON library copies and compares
// values recursively, so a value nested deeper than the stack allows crashes whatever touches
// it; every such text is refused before it is parsed. The bound leaves ample room for the
// deepest value a document may hold (256 levels) inside any request's envelope, and needs well
// under a megabyte of stack on any thread.
inline constexpr std::size_t kMaxJsonNesting = 512;

// True when `text` opens more than `limit` arrays and objects inside one another. Brackets inside
// strings do not count; the text need not be valid JSON (a malformed text is for the parser to
// refuse).
bool jsonNestsDeeperThan(std::string_view text, std::size_t limit = kMaxJsonNesting);

// Parses JSON from outside: a discarded value (`is_discarded()`) when the text is malformed or
// nests deeper than `limit`, never an exception.
nlohmann::json parseOutsideJson(std::string_view text, std::size_t limit = kMaxJsonNesting);

}  // namespace orvex
