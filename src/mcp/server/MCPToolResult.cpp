/*
 * Builds tool results and takes them apart again. Success and failure share one helper that makes
 * the single text item, and a failure then adds its flag and code to that object. The two readers
 * accept any JSON value and answer false or an empty string when the shape does not fit, so a
 * malformed result does not make them throw.
 */
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

std::string prettyJson(const nlohmann::json& value) {
    return value.dump(2);
}

namespace MCPToolResult {

namespace {

// {"content": [{"type": "text", "text": text}]}, built member by member: the library's
// initializer lists copy every value they hold, and every call of every tool builds one of these.
nlohmann::json withTextContent(std::string text) {
    nlohmann::json item(nlohmann::json::value_t::object);
    item["type"] = "text";
    item["text"] = std::move(text);
    nlohmann::json result(nlohmann::json::value_t::object);
    // The assignment yields a reference to the array stored inside `result`, so the push below
    // fills that one and not a copy.
    nlohmann::json& content = result["content"] = nlohmann::json(nlohmann::json::value_t::array);
    content.push_back(std::move(item));
    return result;
}

}  // namespace

nlohmann::json text(std::string_view text) {
    return withTextContent(std::string(text));
}

nlohmann::json failure(std::string_view code, std::string_view message) {
    std::string body = "Error [";
    body.append(code);
    body.append("]: ");
    body.append(message);
    nlohmann::json result = withTextContent(std::move(body));
    result["isError"] = true;
    result["code"] = code;
    return result;
}

nlohmann::json jsonText(const nlohmann::json& value, std::string_view serializationFailure) {
    try {
        return text(prettyJson(value));
    } catch (const nlohmann::json::exception&) {
        return failure("TOOL_FAILED", serializationFailure);
    }
}

bool isError(const nlohmann::json& result) {
    if (!result.is_object()) {
        return false;
    }
    const auto found = result.find("isError");
    // The type is checked before get<bool>(), which throws on anything but a boolean; a result
    // with "isError": "true" as a string therefore counts as no error.
    return found != result.end() && found->is_boolean() && found->get<bool>();
}

std::string firstText(const nlohmann::json& result) {
    if (!result.is_object()) {
        return {};
    }
    const auto content = result.find("content");
    if (content == result.end() || !content->is_array() || content->empty()) {
        return {};
    }
    const auto& first = content->front();
    if (!first.is_object()) {
        return {};
    }
    const auto text = first.find("text");
    if (text == first.end() || !text->is_string()) {
        return {};
    }
    return text->get<std::string>();
}

}  // namespace MCPToolResult

}  // namespace orvex::mcp
