#include "mcp/server/MCPAuditLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "base/LogText.h"

namespace orvex::mcp {

MCPAuditLog::MCPAuditLog(std::filesystem::path folder, Clock& clock)
    : folder_(std::move(folder)),
      clock_(clock),
      writer_("orvex.mcp.audit", [this](std::string_view lines) { append(lines); }) {}

void MCPAuditLog::record(const MCPAuditRecord& record) {
    nlohmann::json entry = {
        {"ts", formatISO8601(clock_.wallNow(), true)},
        // The agent's and the tool's names come from the client.
        {"agent", LogText::forLine(record.agent)},
        {"pid", static_cast<long long>(::getpid())},
        {"tool", LogText::forLine(record.tool)},
        {"decision", record.decision},
    };
    if (record.code) {
        entry["code"] = *record.code;
    }
    if (!record.argumentNames.empty()) {
        nlohmann::json names = nlohmann::json::array();
        for (const std::string& name : record.argumentNames) {
            names.push_back(LogText::forLine(name));
        }
        entry["args"] = std::move(names);
    }
    std::string line;
    try {
        line = entry.dump();
    } catch (const nlohmann::json::exception&) {
        // An agent name or argument name that is not valid UTF-8 is replaced rather than
        // losing the record.
        line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    line.push_back('\n');
    writer_.append(line);
}

void MCPAuditLog::flush() {
    writer_.flush();
}

void MCPAuditLog::append(std::string_view lines) {
    try {
        createDirectories(folder_);
    } catch (const std::exception&) {
        return;
    }
    const std::filesystem::path current = currentFile();
    std::error_code error;
    const auto size = std::filesystem::file_size(current, error);
    if (!error && size > kRotateAboveBytes) {
        const std::filesystem::path rotated = rotatedFile();
        std::filesystem::remove(rotated, error);
        std::filesystem::rename(current, rotated, error);
        ::chmod(rotated.c_str(), 0600);
    }
    // Created owner-only from the start, so the file is never readable by others even for a
    // moment; the chmod covers a file that an older version left with wider rights.
    const int fd = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    std::string_view rest = lines;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            break;
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

}  // namespace orvex::mcp
