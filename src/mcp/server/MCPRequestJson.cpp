#include "mcp/server/MCPRequestJson.h"

#include <cstdint>
#include <string>

#include "base/JsonInput.h"

namespace orvex::mcp {

namespace {

// Deeper values are rare in requests and are left to the library, so the recursion here stays
// shallow on any thread's stack.
constexpr int kMaxPlainDepth = 32;
static_assert(kMaxPlainDepth < kMaxJsonNesting, "a value read directly must be within the bound");
// Nineteen digits always fit in 64 bits unsigned; longer numbers are left to the library.
constexpr std::size_t kMaxPlainDigits = 19;

// Reads the plain subset described in the header. Every method returns false, leaving `out` in
// no particular state, as soon as the text steps outside it.
class PlainJsonReader {
  public:
    explicit PlainJsonReader(std::string_view text) : text_(text) {}

    bool read(nlohmann::json& out) {
        skipSpace();
        if (!value(out, 0)) {
            return false;
        }
        skipSpace();
        return position_ == text_.size();
    }

  private:
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++position_;
        }
    }

    bool value(nlohmann::json& out, int depth) {
        if (atEnd()) {
            return false;
        }
        switch (peek()) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                std::string_view text;
                if (!string(text)) {
                    return false;
                }
                out = std::string(text);
                return true;
            }
            case 't':
                return literal("true", out, true);
            case 'f':
                return literal("false", out, false);
            case 'n':
                return literal("null", out, nullptr);
            default:
                return number(out);
        }
    }

    // The members of an object or the elements of an array up to `close`, each read by
    // `element`; `position_` is on the opening bracket.
    template <typename Element>
    bool sequence(char close, int depth, const Element& element) {
        if (depth > kMaxPlainDepth) {
            return false;
        }
        ++position_;
        skipSpace();
        if (!atEnd() && peek() == close) {
            ++position_;
            return true;
        }
        while (true) {
            if (!element()) {
                return false;
            }
            skipSpace();
            if (atEnd()) {
                return false;
            }
            if (peek() == close) {
                ++position_;
                return true;
            }
            if (peek() != ',') {
                return false;
            }
            ++position_;
            skipSpace();
        }
    }

    bool object(nlohmann::json& out, int depth) {
        out = nlohmann::json::object();
        return sequence('}', depth, [&] {
            std::string_view key;
            if (atEnd() || peek() != '"' || !string(key)) {
                return false;
            }
            skipSpace();
            if (atEnd() || peek() != ':') {
                return false;
            }
            ++position_;
            skipSpace();
            // A repeated member replaces the earlier one, as the library does.
            return value(out[std::string(key)], depth);
        });
    }

    bool array(nlohmann::json& out, int depth) {
        out = nlohmann::json::array();
        return sequence(']', depth, [&] {
            nlohmann::json element;
            if (!value(element, depth)) {
                return false;
            }
            out.push_back(std::move(element));
            return true;
        });
    }

    // A string of printable ASCII without escapes; `position_` is on its opening quote.
    bool string(std::string_view& text) {
        const std::size_t start = ++position_;
        while (!atEnd()) {
            const auto byte = static_cast<unsigned char>(peek());
            if (byte == '"') {
                text = text_.substr(start, position_ - start);
                ++position_;
                return true;
            }
            if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
                return false;
            }
            ++position_;
        }
        return false;
    }

    template <typename Value>
    bool literal(std::string_view word, nlohmann::json& out, Value value) {
        if (text_.substr(position_, word.size()) != word) {
            return false;
        }
        position_ += word.size();
        out = value;
        return true;
    }

    // A non-negative integer without a leading zero, which the library keeps unsigned.
    bool number(nlohmann::json& out) {
        const std::size_t start = position_;
        std::uint64_t number = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            number = number * 10 + static_cast<std::uint64_t>(peek() - '0');
            ++position_;
        }
        const std::size_t digits = position_ - start;
        if (digits == 0 || digits > kMaxPlainDigits || (digits > 1 && text_[start] == '0')) {
            return false;
        }
        // A fraction or an exponent makes it a floating-point number.
        if (!atEnd() && (peek() == '.' || peek() == 'e' || peek() == 'E')) {
            return false;
        }
        out = static_cast<nlohmann::json::number_unsigned_t>(number);
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<nlohmann::json> readPlainJson(std::string_view text) {
    nlohmann::json value;
    if (PlainJsonReader(text).read(value)) {
        return value;
    }
    return std::nullopt;
}

nlohmann::json parseRequestJson(std::string_view text) {
    if (auto value = readPlainJson(text)) {
        return std::move(*value);
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace orvex::mcp
