#pragma once

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex {

// A stored value could not be read. `path` says where, in the document's own notation
// ("shortcuts[3].actions[0].id"; empty for the whole document), and `problem` what is wrong;
// the message joins them. Neither ever quotes a value, so a secret cannot leak through it.
class DocumentDecodingError : public std::runtime_error {
  public:
    DocumentDecodingError(std::string path, std::string problem);

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string path_;
    std::string problem_;
};

// The JSON form of the model's values, laid out as docs/document-format.md describes.
// Supported types: DataStore, Action, Shortcut, Launcher, Context, OXMenu, Palette,
// Preferences, AnyCodable, Parameters, ChannelStore, ChannelConfig, ChannelMessage, Skill,
// SkillManifest and InstalledSkillRecord.
//
// Reading ignores keys it does not know and gives absent optional members their defaults;
// a member of the wrong type, an out-of-range number or a missing required member throws
// DocumentDecodingError. `basePath` prefixes the paths in errors when the value sits inside a
// larger file (an export bundle's "actions[2]").
template <class T>
nlohmann::json toJson(const T& value);
template <class T>
T fromJson(const nlohmann::json& json, const std::string& basePath = "");

// A whole file's text: pretty-printed with sorted keys, and back. Text that is not JSON throws
// DocumentDecodingError with the line and column of the fault.
template <class T>
std::string encodeJsonText(const T& value);
template <class T>
T decodeJsonText(std::string_view text);

}  // namespace orvex
