#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvex {

// The "file://" address of an absolute path, with every byte outside the unreserved characters
// and "/" percent-encoded, so that spaces and non-ASCII names survive the default handler.
std::string fileURI(const std::filesystem::path& path);

// The path an action names, with "~" at its start standing for the home folder. Relative paths
// are refused: an action has no working folder a user could predict.
std::filesystem::path actionPath(const std::string& text, std::string_view parameter);

}  // namespace orvex
