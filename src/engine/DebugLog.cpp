#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/DebugLog.h"

#include <fcntl.h>
#include <pcre2.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"

namespace orvex {

namespace {

// A compiled expression, shared by every thread: PCRE2 allows concurrent matching against one
// compiled pattern as long as each match has its own match data.
class Pattern {
  public:
    explicit Pattern(std::string_view source) {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        // UTF and UCP give \w, \s and \b their Unicode meaning, so that a key or a separator
        // outside ASCII is recognised the same way as its ASCII counterpart.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                              PCRE2_UTF | PCRE2_UCP, &errorCode, &errorOffset, nullptr);
        if (code_ == nullptr) {
            throw std::logic_error("invalid redaction pattern");
        }
        // The compiler is an optimisation only; when it is unavailable the interpreter runs.
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    const pcre2_code* code() const { return code_; }

  private:
    pcre2_code* code_ = nullptr;
};

// Static locals are initialised once even when several threads arrive at the same time.
const Pattern& keyValuePattern() {
    static const Pattern pattern(
        R"re((?i)(["']?[\w.-]*(?:apikey|api_key|api-key|token|secret|password|authorization|bearer)[\w.-]*["']?\s*(?:=>|=|:)\s*)(["']?)([^\s,;"'\]\)\}]+)(\2))re");
    return pattern;
}

const Pattern& bearerPattern() {
    static const Pattern pattern(R"re((?i)\b(bearer\s+)([A-Za-z0-9._~+/=-]{6,}))re");
    return pattern;
}

// Replaces what follows a failed match in place of the unchecked text. A failure (a match limit
// on a pathological line) must never let the rest of the line out unredacted.
constexpr std::string_view kUncheckedRest = "[rest of message withheld: not checked for secrets]";

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The captured groups of one match.
class Groups {
  public:
    Groups(std::string_view subject, const PCRE2_SIZE* ovector) : subject_(subject), ov_(ovector) {}
    std::string_view operator[](int group) const {
        const PCRE2_SIZE start = ov_[2 * group];
        if (start == PCRE2_UNSET) {
            return {};
        }
        return subject_.substr(start, ov_[2 * group + 1] - start);
    }

  private:
    std::string_view subject_;
    const PCRE2_SIZE* ov_;
};

// Rewrites every match of `pattern` in `text`, leaving the text between matches as it is.
// `replacement` returns the new text of a match, or nothing to keep the match unchanged. `text`
// must be valid UTF-8.
std::string replaceMatches(
    const Pattern& pattern, std::string_view text,
    const std::function<std::optional<std::string>(const Groups&)>& replacement) {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(pattern.code(), nullptr));
    if (!data) {
        return std::string(kUncheckedRest);
    }
    std::string result;
    result.reserve(text.size());
    PCRE2_SIZE offset = 0;
    while (offset < text.size()) {
        const int status =
            pcre2_match(pattern.code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                        offset, PCRE2_NO_UTF_CHECK, data.get(), nullptr);
        if (status == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (status < 0) {
            result += kUncheckedRest;
            return result;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1];
        result.append(text.substr(offset, start - offset));
        const Groups groups(text, ovector);
        if (auto replaced = replacement(groups)) {
            result += *replaced;
        } else {
            result.append(groups[0]);
        }
        // Neither pattern can match the empty text, so every match moves the search on.
        offset = end;
    }
    if (offset < text.size()) {
        result.append(text.substr(offset));
    }
    return result;
}

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Messages come from plug-in output, files and the network and are not always valid UTF-8. Each
// ill-formed sequence becomes U+FFFD, so the whole message can be searched and the line written
// to the file is valid UTF-8.
std::string validUTF8(std::string_view text) {
    return toUTF8(fromUTF8(text));
}

std::string lowercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toLower(icu::Locale::getRoot()));
}

// The mutex that keeps rotation from running twice for one file: a second thread that saw the
// same oversized file would otherwise delete the generation the first had just moved aside.
std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

void rotateIfNeeded(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size <= DebugLog::kRotationSize) {
        return;
    }
    auto previous = file;
    previous.replace_extension("old.log");
    std::filesystem::remove(previous, error);
    std::filesystem::rename(file, previous, error);
}

// One write call per line with O_APPEND: the kernel places each such write at the current end of
// the file as a whole, so lines from other processes writing the same file do not tear.
void appendLine(const std::filesystem::path& file, std::string_view line) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    while (!line.empty()) {
        const ssize_t written = ::write(descriptor, line.data(), line.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        line.remove_prefix(static_cast<size_t>(written));
    }
    ::close(descriptor);
}

}  // namespace

DebugLog::DebugLog(std::filesystem::path folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(&clock) {
    if (folder_.empty() || folder_.is_relative()) {
        std::error_code error;
        folder_ = std::filesystem::temp_directory_path(error) / "Logs" / "OrvexPro";
        if (error) {
            folder_ = std::filesystem::path("/tmp") / "Logs" / "OrvexPro";
        }
    }
}

DebugLog::DebugLog(const Paths& paths, const Clock& clock) : DebugLog(paths.logsFolder(), clock) {}

void DebugLog::write(std::string_view message, std::string_view fileName) const {
    try {
        const std::string redacted = redactSecrets(message);
        const auto file = folder_ / std::filesystem::path(fileName);
        std::lock_guard lock(fileMutex());
        // Stamped under the lock, so that the stamps in the file never go backwards.
        const std::string line = "[" + formatISO8601(clock_->wallNow()) + "] " + redacted + "\n";
        if (writesFile_) {
            try {
                createDirectories(folder_);
            } catch (const FileError&) {
                // The append below fails on its own when the folder is really missing.
            }
            rotateIfNeeded(file);
            appendLine(file, line);
        }
        if (observer_) {
            observer_(std::string_view(line).substr(0, line.size() - 1));
        }
    } catch (...) {
        // Out of memory or a failing clock: the line is lost, the caller carries on.
    }
}

std::string DebugLog::redactSecrets(std::string_view text) {
    const std::string valid = validUTF8(text);
    const std::string keyValuesMasked = replaceMatches(
        keyValuePattern(), valid, [](const Groups& groups) -> std::optional<std::string> {
            // "Authorization: Bearer abc…" is left to the bearer pass, which masks the token
            // instead of the word.
            if (lowercased(groups[3]) == "bearer") {
                return std::nullopt;
            }
            std::string replaced(groups[1]);
            replaced += groups[2];
            replaced += mask(groups[3]);
            replaced += groups[2];
            return replaced;
        });
    return replaceMatches(bearerPattern(), keyValuesMasked, [](const Groups& groups) {
        return std::optional<std::string>(std::string(groups[1]) + mask(groups[2]));
    });
}

bool DebugLog::isSensitiveKey(std::string_view key) {
    static constexpr std::array<std::string_view, 8> kSensitiveWords = {
        "apikey", "api_key", "api-key", "token", "secret", "password", "authorization", "bearer"};
    const std::string lower = lowercased(key);
    return std::any_of(kSensitiveWords.begin(), kSensitiveWords.end(), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

std::string DebugLog::mask(std::string_view value) {
    const icu::UnicodeString text = fromUTF8(value);
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    const icu::UnicodeString trimmed(text, start, end - start);
    if (trimmed.isEmpty()) {
        return {};
    }

    // Characters are what a reader sees (grapheme clusters), so an accented letter or an emoji
    // is never cut in half.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        return "\u2022\u2022\u2022";
    }
    characters->setText(trimmed);
    std::vector<int32_t> boundaries;
    for (int32_t boundary = characters->first(); boundary != icu::BreakIterator::DONE;
         boundary = characters->next()) {
        boundaries.push_back(boundary);
    }
    const size_t count = boundaries.size() - 1;
    if (count < 8) {
        std::string bullets;
        for (size_t index = 0; index < std::max<size_t>(count, 3); ++index) {
            bullets += "\u2022";
        }
        return bullets;
    }
    const int32_t headEnd = boundaries[2];
    const int32_t tailStart = boundaries[count - 2];
    return toUTF8(icu::UnicodeString(trimmed, 0, headEnd)) + "\u2026" +
           toUTF8(icu::UnicodeString(trimmed, tailStart));
}

}  // namespace orvex
