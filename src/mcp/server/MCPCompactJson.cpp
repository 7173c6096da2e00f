#include "mcp/server/MCPCompactJson.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvex::mcp {

namespace {

bool isPlainByte(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

// True when the library would write `text` between its quotes unchanged. Answers are mostly
// long sentences, so eight bytes are looked at at once: a byte's high bit in the result marks
// one at or above 0x80, below 0x20, or equal to a quote, a backslash or DEL.
bool isPlainAscii(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto zeroByte = [](std::uint64_t word) { return (word - kOnes) & ~word; };
    std::size_t index = 0;
    for (; index + 8 <= text.size(); index += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + index, sizeof word);
        const std::uint64_t marked =
            word | ((word - kOnes * 0x20) & ~word) | zeroByte(word ^ (kOnes * '"')) |
            zeroByte(word ^ (kOnes * '\\')) | zeroByte(word ^ (kOnes * 0x7F));
        if ((marked & kHighBits) != 0) {
            return false;
        }
    }
    for (; index < text.size(); ++index) {
        if (!isPlainByte(static_cast<unsigned char>(text[index]))) {
            return false;
        }
    }
    return true;
}

void appendString(std::string& out, const std::string& text) {
    if (isPlainAscii(text)) {
        out.push_back('"');
        out.append(text);
        out.push_back('"');
        return;
    }
    out.append(nlohmann::json(text).dump());
}

template <typename Number>
void appendInteger(std::string& out, Number number) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

}  // namespace

void appendCompactJson(std::string& out, const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            out.append("null");
            return;
        case nlohmann::json::value_t::boolean:
            out.append(value.get<bool>() ? "true" : "false");
            return;
        case nlohmann::json::value_t::number_integer:
            appendInteger(out, value.get<nlohmann::json::number_integer_t>());
            return;
        case nlohmann::json::value_t::number_unsigned:
            appendInteger(out, value.get<nlohmann::json::number_unsigned_t>());
            return;
        case nlohmann::json::value_t::string:
            appendString(out, value.get_ref<const std::string&>());
            return;
        case nlohmann::json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                appendString(out, key);
                out.push_back(':');
                appendCompactJson(out, member);
            }
            out.push_back('}');
            return;
        }
        case nlohmann::json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value.get_ref<const nlohmann::json::array_t&>()) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                appendCompactJson(out, element);
            }
            out.push_back(']');
            return;
        }
        default:
            // Floating-point numbers, binary values and discarded ones keep the library's forms.
            out.append(value.dump());
            return;
    }
}

}  // namespace orvex::mcp
