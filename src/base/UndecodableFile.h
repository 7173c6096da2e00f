#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// A file of ours that exists but does not decode still holds the user's data, in a form this
// version cannot read (a field of an unexpected type, a newer format, a half-finished edit by
// hand). Writing over it would lose that data for good, so it is moved aside under a name that
// says why and when ("DataStore.undecodable-20261213T044500Z.json"), in the same folder so that
// the move cannot fail half-way, and never over another file. The move is written to the system
// log with the decoder's reason and both paths.
//
// Returns the new path, or none when the file could not be moved (it is then left in place, and
// the caller must refuse to write over it). `component` names the log line's writer.
std::optional<std::filesystem::path> setAsideUndecodableFile(const std::filesystem::path& file,
                                                             std::string_view reason,
                                                             std::string_view component);

// The name a file set aside now would get (without the numbering that avoids a clash).
std::filesystem::path undecodableFileName(const std::filesystem::path& file,
                                          std::string_view stamp);

// The current UTC time as it goes into such names: "20261213T044500Z".
std::string fileNameStamp();

// The one line that tells the user what happened to such a file.
std::string undecodableFileNotice(const std::filesystem::path& file, std::string_view reason,
                                  const std::optional<std::filesystem::path>& keptAs);

}  // namespace orvex
