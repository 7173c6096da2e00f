#pragma once

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// Counts the bytes a JsonTextWriter would write, through the few calls it makes on a string.
class JsonTextLength {
  public:
    size_t size() const { return size_; }
    void resize(size_t size) { size_ = size; }
    void append(const char*, size_t length) { size_ += length; }
    void append(const char* begin, const char* end) { size_ += static_cast<size_t>(end - begin); }
    void append(size_t count, char) { size_ += count; }
    JsonTextLength& operator+=(char) {
        ++size_;
        return *this;
    }
    JsonTextLength& operator+=(std::string_view text) {
        size_ += text.size();
        return *this;
    }

  private:
    size_t size_ = 0;
};

// Writes JSON text straight from the caller's values, laid out byte for byte as nlohmann's
// dump(2) lays out the same tree: two-space indentation, "key": value, empty containers as {}
// and [], strings escaped the same way and numbers in the same shortest form. Keys must come in
// ascending byte order, as the tree's sorted map would put them; debug builds check it.
//
// `Text` is std::string, or JsonTextLength to learn the exact size first: one allocation of the
// right size then holds the whole text, where growing a string would briefly hold it about
// three times over. A value type used on one thread at a time.
template <class Text = std::string>
class JsonTextWriter {
  public:
    explicit JsonTextWriter(Text& out) : out_(out) {}

    void beginObject() {
        beforeValue();
        out_ += '{';
        levels_.push_back(Level{.isObject = true});
    }
    void endObject() { close('}'); }
    void beginArray() {
        beforeValue();
        out_ += '[';
        levels_.push_back(Level{.isObject = false});
    }
    void endArray() { close(']'); }

    void key(std::string_view name) {
        Level& level = levels_.back();
        assert(level.isObject && !level.expectingValue);
        assert(level.count == 0 || level.lastKey < name);
        level.lastKey = name;
        startItem(level);
        appendEscaped(name);
        out_ += ": ";
        level.expectingValue = true;
    }

    void null() {
        beforeValue();
        out_ += "null";
    }
    void boolean(bool value) {
        beforeValue();
        out_ += value ? "true" : "false";
    }
    void integer(int64_t value) {
        beforeValue();
        appendInteger(value);
    }
    void unsignedInteger(uint64_t value) {
        beforeValue();
        appendInteger(value);
    }
    void number(double value) {
        beforeValue();
        // JSON has no infinities or NaN; the tree writes them as null.
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        char buffer[64];
        // The tree's own shortest round-trip formatting, so that both writers agree on every
        // double, including the ".0" of whole numbers and the exponent form.
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, end);
    }
    void string(std::string_view text) {
        beforeValue();
        appendEscaped(text);
    }

  private:
    struct Level {
        bool isObject = false;
        bool expectingValue = false;
        size_t count = 0;
        std::string_view lastKey{};
    };

    // Array elements start on their own line; in an object the key has already done that.
    void beforeValue() {
        if (levels_.empty()) {
            return;
        }
        Level& level = levels_.back();
        if (level.isObject) {
            assert(level.expectingValue);
            level.expectingValue = false;
            return;
        }
        startItem(level);
    }

    void startItem(Level& level) {
        out_ += level.count++ == 0 ? "\n" : ",\n";
        out_.append(levels_.size() * 2, ' ');
    }

    void close(char bracket) {
        const bool empty = levels_.back().count == 0;
        levels_.pop_back();
        if (!empty) {
            out_ += '\n';
            out_.append(levels_.size() * 2, ' ');
        }
        out_ += bracket;
    }

    template <class Int>
    void appendInteger(Int value) {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    void appendEscaped(std::string_view text);

    Text& out_;
    std::vector<Level> levels_;
};

template <class Text>
void JsonTextWriter<Text>::appendEscaped(std::string_view text) {
    const size_t start = out_.size();
    out_ += '"';
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            // Text beyond ASCII goes through the tree's own escaping, which passes UTF-8 through
            // and refuses malformed UTF-8 exactly as saving always has.
            out_.resize(start);
            out_ += nlohmann::json(std::string(text)).dump();
            return;
        }
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out_.append(text.data() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (byte) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\r':
                out_ += "\\r";
                break;
            default: {
                constexpr char digits[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += digits[byte >> 4];
                out_ += digits[byte & 0xF];
            }
        }
    }
    out_.append(text.data() + plainFrom, text.size() - plainFrom);
    out_ += '"';
}

}  // namespace orvex
