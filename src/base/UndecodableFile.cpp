/*
 * Moves a file that does not decode to a time-stamped name beside it and logs the outcome. The
 * stamp gives a base name, and numbered variants of it are tried until a rename succeeds, fails
 * for a reason other than a taken name, or the tries run out.
 */
#include "base/UndecodableFile.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "base/SystemLog.h"

namespace orvex {
std::string fileNameStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    // The stamp is 16 characters and a closing zero, well within the buffer.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::filesystem::path undecodableFileName(const std::filesystem::path& file,
                                          std::string_view stamp) {
    return file.parent_path() / (file.stem().string() + ".undecodable-" + std::string(stamp) +
                                 file.extension().string());
}

std::string undecodableFileNotice(const std::filesystem::path& file, std::string_view reason,
                                  const std::optional<std::filesystem::path>& keptAs) {
    std::string notice = file.string() + " does not decode (" + std::string(reason) + "); ";
    if (keptAs) {
        return notice + "its contents are kept in " + keptAs->string() +
               " and a new file is started";
    }
    return notice + "it could not be moved aside, so it is left as it is and not written over";
}

std::optional<std::filesystem::path> setAsideUndecodableFile(const std::filesystem::path& file,
                                                             std::string_view reason,
                                                             std::string_view component) {
    const std::filesystem::path first = undecodableFileName(file, fileNameStamp());
    std::optional<std::filesystem::path> keptAs;
    int error = 0;
    // The first try uses the plain name, the next ones end in "-2" up to "-99". If all are taken,
    // the result stays empty and error stays 0, so the log line gets no system reason.
    for (int attempt = 1; attempt < 100 && !keptAs; ++attempt) {
        std::filesystem::path candidate = first;
        if (attempt > 1) {
            // Built from the first name each time, so that numbers do not pile up as "-2-3".
            candidate.replace_filename(first.stem().string() + "-" + std::to_string(attempt) +
                                       first.extension().string());
        }
        // Never over another file: two files set aside in the same second both survive.
        int result =
            ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) {
            // Some file systems (FUSE mounts of sync clients) cannot refuse to replace; a check
            // just before the rename is the best they allow.
            std::error_code taken;
            // A check that itself fails counts as a taken name, since a plain rename would replace
            // whatever is there. Setting EEXIST sends both cases on to the next number.
            if (std::filesystem::exists(candidate, taken) || taken) {
                errno = EEXIST;
            } else {
                result = ::rename(file.c_str(), candidate.c_str());
            }
        }
        if (result == 0) {
            keptAs = candidate;
        } else if (errno != EEXIST) {
            // Saved at once, because later calls may change errno before the log line is built.
            error = errno;
            break;
        }
    }
    std::string line = undecodableFileNotice(file, reason, keptAs);
    if (!keptAs && error != 0) {
        line += std::string(" (") + std::strerror(error) + ")";
    }
    SystemLog::write(component, line);
    return keptAs;
}

}  // namespace orvex
