#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// Where the machine's time zone comes from, in the order the C library reads it: the TZ
// variable when set, else the zone file /etc/localtime links to, else the name in
// /etc/timezone. Tests point the files elsewhere.
struct HostTimeZoneSources {
    std::optional<std::string> tzVariable{};
    std::filesystem::path localtime = "/etc/localtime";
    std::filesystem::path timezoneFile = "/etc/timezone";

    // The TZ variable of this process and the system's files.
    static HostTimeZoneSources fromEnvironment();
};

// The Olson name of the machine's time zone ("Europe/Berlin"), read afresh on every call: TZ as
// a name (":Europe/Berlin" or "Europe/Berlin") or as the path of a zone file, whose name is the
// part after "zoneinfo/" once links are followed; a TZ that names no zone falls back to the
// files. Without any answer the machine runs on "UTC", as the C library does.
std::string hostTimeZoneID(const HostTimeZoneSources& sources);

// The files whose replacement can change the answer, each as its folder and its name, since a
// zone is changed by putting a new link or file in place rather than by writing into the old.
std::vector<std::filesystem::path> hostTimeZoneFiles(const HostTimeZoneSources& sources);

}  // namespace orvex
