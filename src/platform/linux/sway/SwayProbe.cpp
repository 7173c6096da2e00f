/*
 * Finds out whether a socket belongs to a running sway, and lists the sockets that could. Listing
 * looks at names and file types without connecting, so a listed socket may be stale until
 * swayVersion has asked it.
 */
#include "platform/linux/sway/SwayProbe.h"

#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/linux/sway/SwayIpcConnection.h"

namespace orvex::sway {

std::optional<std::string> swayVersion(const std::string& socketPath) {
    try {
        // A probe at start: a compositor that takes longer than this is not one to drive.
        SwayIpcConnection connection(socketPath, std::chrono::milliseconds(1000));
        const auto version =
            nlohmann::json::parse(connection.request(SwayMessageType::getVersion), nullptr, false);
        // An unparsable reply becomes a discarded value, which is no object. A reply without
        // "variant" passes as sway; one that names another variant does not.
        if (!version.is_object() || version.value("variant", "sway") != "sway" ||
            !version.contains("major")) {
            return std::nullopt;
        }
        // A patch of 0 is left out: 1, 8, 1 gives "1.8.1", and 1, 9, 0 gives "1.9".
        return std::to_string(version.value("major", 0)) + "." +
               std::to_string(version.value("minor", 0)) +
               (version.value("patch", 0) != 0 ? "." + std::to_string(version.value("patch", 0))
                                               : "");
    } catch (const SwayIpcError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> swaySocketsIn(const std::filesystem::path& runtimeFolder) {
    const std::string prefix = "sway-ipc." + std::to_string(::getuid()) + ".";
    std::vector<std::string> sockets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".sock") && entry.is_socket(error)) {
            sockets.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified, so sorting makes the result repeatable. It compares text:
    // PID 1000 comes before 999.
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

}  // namespace orvex::sway
