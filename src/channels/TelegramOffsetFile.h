#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvex {

// The Telegram poll offset kept on disk, so that a restarted daemon confirms to the Bot API what
// the previous one already handed out instead of running it again. The file belongs to one bot,
// named by its public id (the digits before the token's colon); nothing else of the token ever
// reaches it.
//
// Threads: any, one at a time per file.
class TelegramOffsetFile {
  public:
    explicit TelegramOffsetFile(std::filesystem::path file) : file_(std::move(file)) {}

    // "TelegramOffset.json" in the folder of the channel settings.
    static std::filesystem::path besideSettings(const std::filesystem::path& storeFile);

    // The offset kept for the bot of `token`; 0 (the server's "everything unconfirmed") when the
    // file is missing, unreadable or kept for another bot.
    int64_t load(std::string_view token) const;
    // Replaces the file atomically (owner-only). Throws FileError with the reason.
    void save(std::string_view token, int64_t offset) const;

    const std::filesystem::path& path() const { return file_; }

  private:
    std::filesystem::path file_;
};

}  // namespace orvex
