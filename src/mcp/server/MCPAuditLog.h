#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/BatchingWriter.h"
#include "base/Clock.h"

namespace orvex::mcp {

// One decision about one tool call, as the audit log keeps it.
struct MCPAuditRecord {
    std::string agent;
    std::string tool;
    std::string decision;  // "allowed", "denied" or "rate_limited"
    std::optional<std::string> code;
    std::vector<std::string> argumentNames;  // sorted ascending
};

// Appends one compact JSON line per record to "mcp-audit.jsonl" in the support folder, from a
// writer thread of its own ("orvex.mcp.audit") that appends the records ready together in one
// write, so that callers never wait for the disk. Before an append that would grow a file
// already past 5 MiB, the file becomes "mcp-audit.1.jsonl" (replacing
// the previous one). Both files are readable by the user alone. Write errors are dropped: the
// audit log must never stop a tool call. record() and flush() are safe from any thread.
class MCPAuditLog {
  public:
    static constexpr uintmax_t kRotateAboveBytes = 5242880;

    MCPAuditLog(std::filesystem::path folder, Clock& clock);

    // Stamps the record with the time and this process's id and queues the append.
    void record(const MCPAuditRecord& record);
    // Returns once every record queued before the call has been written.
    void flush();

    std::filesystem::path currentFile() const { return folder_ / "mcp-audit.jsonl"; }
    std::filesystem::path rotatedFile() const { return folder_ / "mcp-audit.1.jsonl"; }

  private:
    // Appends the lines of one batch, rotating the file first when it has grown too big.
    void append(std::string_view lines);

    std::filesystem::path folder_;
    Clock& clock_;
    BatchingWriter writer_;
};

}  // namespace orvex::mcp
