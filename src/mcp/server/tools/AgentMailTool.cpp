/*
 * Appends messages to per-channel files and reads them back, newest lines first. A send checks its
 * arguments, takes the process mutex and then the exclusive folder lock, finds the last id, and
 * writes one line with the next id; a read takes the shared folder lock, so it does not see a send
 * half done. Both directions step over lines that do not parse as a message with an integer id.
 * Each line must hold exactly one JSON object, since newlines are what both scans split on.
 */
#include "mcp/server/tools/AgentMailTool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "base/DateFormats.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

namespace {

constexpr const char* kChannelExtension = ".jsonl";
// The tail read to find a channel's last id: larger than the longest line a body can make.
constexpr off_t kTailBytes = 1 << 20;

nlohmann::json invalid(const std::string& message) {
    return MCPToolResult::failure("INVALID_ARGS", message);
}

// Neither a dot nor a slash passes, so a name stays one file directly inside the folder and cannot
// form the lock file's name. The lambda takes unsigned char because std::isalnum is undefined for
// negative values, which bytes above 127 can be as plain char.
bool isValidChannel(const std::string& name) {
    return !name.empty() && name.size() <= AgentMailTool::kMaxChannelNameLength &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) != 0 || c == '-' || c == '_';
           });
}

// A descriptor closed when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same number twice, and by then the second close could hit a
    // descriptor opened elsewhere.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

// The bus's lock across processes: an advisory lock on a file in the folder, held while the
// object lives.
class FolderLock {
  public:
    FolderLock(const std::filesystem::path& folder, int operation)
        : fd_(::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_) {
            // A signal can interrupt the blocking wait, so EINTR means trying again. LOCK_SH
            // holders may overlap one another, while LOCK_EX waits for them all to leave.
            while (::flock(fd_.get(), operation) != 0 && errno == EINTR) {
            }
        }
    }

  private:
    // Closing this descriptor drops the flock, so no explicit unlock is needed.
    FileDescriptor fd_;
};

// Parsing runs with exceptions off: a damaged line gives a discarded value, which is not an
// object, and so ends as nullopt like a line without an integer id.
std::optional<int64_t> messageId(std::string_view line) {
    const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
    if (message.is_object()) {
        if (const auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
            return id->get<int64_t>();
        }
    }
    return std::nullopt;
}

// Reads the bytes from `from` up to but not including `to`. pread may deliver less than asked,
// hence the loop; at end of file or on an error the result is cut to what did arrive, so callers
// can get a shorter string than the range.
std::string readRange(int fd, off_t from, off_t to) {
    std::string bytes(static_cast<size_t>(to - from), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            ::pread(fd, bytes.data() + done, bytes.size() - done, from + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += static_cast<size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

// The id of the channel's newest readable message, 0 for none. Only the end of the file is read
// unless no whole message lies there.
int64_t lastId(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // A missing or empty file counts as having no messages, which makes send() number the first
    // one 1.
    if (!fd || ::fstat(fd.get(), &info) != 0 || info.st_size == 0) {
        return 0;
    }
    // Runs at most twice. A 3 MiB file is first read from offset 2097152 and then, if that gave no
    // id, from 0; a file of up to 1 MiB starts at 0 and gets a single pass.
    for (off_t from = std::max<off_t>(0, info.st_size - kTailBytes);; from = 0) {
        const std::string bytes = readRange(fd.get(), from, info.st_size);
        std::string_view rest(bytes);
        // Lines are tried from the newest; a line cut by the tail's start is not whole.
        while (!rest.empty()) {
            if (rest.back() == '\n') {
                rest.remove_suffix(1);
                continue;
            }
            const size_t newline = rest.rfind('\n');
            // With no newline before it, this piece may be the end of a line that began before the
            // tail, so it is left to the pass over the whole file.
            if (newline == std::string_view::npos && from > 0) {
                break;
            }
            const std::string_view line =
                newline == std::string_view::npos ? rest : rest.substr(newline + 1);
            if (const auto id = messageId(line)) {
                return *id;
            }
            // An unreadable line is dropped and the next older one tried, so a torn last line does
            // not restart the numbering.
            rest = newline == std::string_view::npos ? std::string_view() : rest.substr(0, newline);
        }
        if (from == 0) {
            return 0;
        }
    }
}

std::vector<std::string> channelNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // Given an error code, the iterator comes out empty when the folder cannot be opened, and the
    // list is then empty too.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        // The stem is checked as well, so a listed name is one that send() and read() accept. The
        // lock file drops out here, because a name with just a leading dot has no extension.
        if (path.extension() == kChannelExtension && isValidChannel(path.stem().string())) {
            names.push_back(path.stem().string());
        }
    }
    // Directory order is unspecified; sorting keeps the listing stable between calls.
    std::sort(names.begin(), names.end());
    return names;
}

// write() may take just part of the bytes, so the view shrinks by what was accepted until nothing
// is left. On false, part of the line may already be in the file.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

}  // namespace

// The clock is kept by reference and must outlive this object.
AgentMailTool::AgentMailTool(std::filesystem::path supportFolder, const Clock& clock,
                             std::function<std::string()> agentName)
    : folder_(std::move(supportFolder) / "agent-mail"),
      clock_(clock),
      agentName_(std::move(agentName)) {}

nlohmann::json AgentMailTool::send(const nlohmann::json& arguments) {
    const auto channel = MCPToolArguments::string(arguments, "channel");
    if (!channel || !isValidChannel(*channel)) {
        return invalid("Required: channel (alphanumeric, dash, underscore; max 64 chars)");
    }
    const auto body = MCPToolArguments::string(arguments, "body");
    if (!body || body->empty()) {
        return invalid("Required: body (non-empty message text)");
    }
    if (body->size() > kMaxBodyBytes) {
        return invalid("body too large (max 64 KB)");
    }
    std::string from = MCPToolArguments::string(arguments, "from").value_or("");
    // An empty std::function throws when called, so it is tested first. An empty "from" is treated
    // like a missing one.
    if (from.empty() && agentName_) {
        from = agentName_();
    }
    if (from.empty()) {
        from = "anonymous";
    }

    // Sending threads of this process queue here before they reach the folder lock; read() does
    // not take this mutex.
    std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // Other agents' messages are nobody else's business: the folder is the owner's alone.
    ::chmod(folder_.c_str(), 0700);
    // Held from the channel count to the end of the append. If it were released in between, two
    // processes could both see last id 7 and both write message 8.
    FolderLock folderLock(folder_, LOCK_EX);
    const std::filesystem::path file = folder_ / (*channel + kChannelExtension);
    // The limit applies to new channels alone: with 64 present, a send to one of them still goes
    // through, while a 65th name is refused.
    if (!std::filesystem::exists(file, error) && channelNames(folder_).size() >= kMaxChannels) {
        return MCPToolResult::failure(
            "TOOL_FAILED",
            "Too many channels (max 64). Reuse an existing channel (read_agent_messages with no "
            "channel lists them).");
    }
    const int64_t id = lastId(file) + 1;
    std::string line;
    try {
        // dump() escapes newlines inside strings, so a body of several lines still takes one line
        // in the file. It throws when a string is not valid UTF-8, before the channel file has
        // been opened.
        line = nlohmann::json{{"id", id},
                              {"ts", formatISO8601(clock_.wallNow(), true)},
                              {"from", from},
                              {"body", *body}}
                   .dump();
    } catch (const nlohmann::json::exception&) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to encode message");
    }
    line += "\n";
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to open channel file for writing");
    }
    ::fchmod(fd.get(), 0600);
    // A writer that died in the middle of a line left it without its end; the new message
    // starts on a line of its own so that both stay readable.
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        // The append descriptor is write-only, so the last byte is read through a second one.
        FileDescriptor reader(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (reader && readRange(reader.get(), info.st_size - 1, info.st_size) != "\n") {
            line.insert(0, "\n");
        }
    }
    if (!writeAll(fd.get(), line)) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to open channel file for writing");
    }
    return MCPToolResult::text("Sent message #" + std::to_string(id) + " to channel '" + *channel +
                               "'");
}

nlohmann::json AgentMailTool::read(const nlohmann::json& arguments) {
    const auto channel = MCPToolArguments::string(arguments, "channel");
    std::error_code error;
    if (!channel) {
        nlohmann::json rows = nlohmann::json::array();
        if (std::filesystem::is_directory(folder_, error)) {
            FolderLock folderLock(folder_, LOCK_SH);
            for (const std::string& name : channelNames(folder_)) {
                rows.push_back({{"channel", name},
                                {"latest_id", lastId(folder_ / (name + kChannelExtension))}});
            }
        }
        return MCPToolResult::jsonText({{"channels", rows},
                                        {"count", rows.size()},
                                        {"note", "Pass channel to read its messages."}},
                                       "Failed to serialize result");
    }
    if (!isValidChannel(*channel)) {
        return invalid("Required: channel (alphanumeric, dash, underscore; max 64 chars)");
    }
    // Ids start at 1, so the default of 0 leaves out nothing.
    const int64_t since = MCPToolArguments::integer(arguments, "since_id").value_or(0);
    const auto limit = static_cast<size_t>(std::clamp<int64_t>(
        MCPToolArguments::integer(arguments, "limit").value_or(kDefaultReadLimit), 1,
        kMaxReadLimit));

    // Messages are appended in id order, so the wanted ones are the newest lines: the file is
    // read from its end until a message at or below since_id, or the limit, is reached.
    std::deque<nlohmann::json> messages;
    int64_t latest = 0;
    const std::filesystem::path file = folder_ / (*channel + kChannelExtension);
    if (std::filesystem::exists(file, error)) {
        FolderLock folderLock(folder_, LOCK_SH);
        std::ifstream input(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(input)),
                                std::istreambuf_iterator<char>());
        std::string_view rest(bytes);
        while (!rest.empty() && messages.size() < limit) {
            // For "A\nB\n" the first round finds the final newline and yields an empty line, which
            // does not parse and is skipped; the next rounds yield B and then A.
            const size_t newline = rest.rfind('\n', rest.size() - 1);
            const std::string_view line =
                newline == std::string_view::npos ? rest : rest.substr(newline + 1);
            // Shortened before the line is judged, so that the `continue` below still moves on to
            // an older line.
            rest = newline == std::string_view::npos ? std::string_view() : rest.substr(0, newline);
            nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
            const auto id = message.is_object() ? message.find("id") : message.end();
            if (!message.is_object() || id == message.end() || !id->is_number_integer()) {
                continue;
            }
            // Updated before the since_id test: with since_id 9 and newest id 9, the reply has no
            // messages but still reports latest_id 9.
            latest = std::max(latest, id->get<int64_t>());
            if (id->get<int64_t>() <= since) {
                break;
            }
            // The scan goes backwards, so adding at the front restores id order. With ids 1 to 5,
            // since_id 2 and limit 2, it takes 5, then 4, and returns 4, 5.
            messages.push_front(std::move(message));
        }
    }
    nlohmann::json kept = nlohmann::json::array();
    // Moving the elements out does not change the deque's size, so "count" below is still right.
    for (auto& message : messages) {
        kept.push_back(std::move(message));
    }
    return MCPToolResult::jsonText({{"channel", *channel},
                                    {"messages", std::move(kept)},
                                    {"count", messages.size()},
                                    {"latest_id", latest}},
                                   "Failed to serialize result");
}

}  // namespace orvex::mcp
