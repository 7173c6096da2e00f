// Runs one script for the JavaScript action, in a process of its own so that the daemon can end
// it at its time limit: the request comes as JSON on standard input ({"script", "input",
// "memoryLimit"}), the answer goes as one JSON line to standard output ({"ok", "value"} or
// {"ok", "error"}).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "JavaScriptEvaluation.h"

int main() {
    const std::string text((std::istreambuf_iterator<char>(std::cin)),
                           std::istreambuf_iterator<char>());
    const auto request = nlohmann::json::parse(text, nullptr, false);
    nlohmann::json answer;
    if (request.is_discarded() || !request.is_object() ||
        !request.value("script", nlohmann::json()).is_string()) {
        answer = {{"ok", false}, {"error", "The request to run a script is not understood"}};
    } else {
        const auto result = orvex::javascript::evaluate(
            request["script"].get<std::string>(), request.value("input", std::string()),
            request.value("memoryLimit", size_t{64} << 20));
        answer = result.ok ? nlohmann::json{{"ok", true}, {"value", result.text}}
                           : nlohmann::json{{"ok", false}, {"error", result.text}};
    }
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return 0;
}
