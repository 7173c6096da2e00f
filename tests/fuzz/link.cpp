// Links from other applications: the parser, the descriptions the confirmation shows, and the
// link handler itself, which asks for confirmation (answered by the input's first byte) when the
// link carries no run token.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/SystemLog.h"
#include "links/URLComponents.h"
#include "links/URLSchemeHandler.h"
#include "platform/fake/MemorySecretStore.h"

// The first byte of an input settles the confirmation's answer and the rest is the link text,
// which goes through the parser and the description helpers and then to the handler, whose
// callbacks are stubs. The handler is built once, so any state it keeps carries over between
// inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    static const std::shared_ptr<URLSchemeHandler> handler = [] {
        SystemLog::setSink([](std::string_view) {});
        auto created = URLSchemeHandler::create(std::make_shared<fake::MemorySecretStore>());
        created->onRunByName = [](const std::string& name) { return std::optional(name); };
        // Identifier 4 gives a name and 7 gives none, so both results can occur.
        created->onRunByID = [](EntityID id) -> std::optional<std::string> {
            return id % 2 == 0 ? std::optional<std::string>("Even") : std::nullopt;
        };
        created->onOpenEditor = [](const std::string&) {};
        created->onStart = [] {};
        created->onStop = [] {};
        created->onStopRunsByName = [](const std::string&) { return true; };
        created->onStopRunsByID = [](EntityID) {};
        created->onStopAllRuns = [] {};
        return created;
    }();
    if (size == 0) {
        return 0;
    }
    const bool allow = data[0] % 2 == 0;
    // Replaced for every input, since the lambda holds that input's answer: a first byte of 48
    // allows, 49 refuses.
    handler->onConfirmRun = [allow](const std::string&, std::function<void(bool)> reply) {
        reply(allow);
    };
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (const auto link = URLComponents::parse(text)) {
        URLSchemeHandler::runDescription(*link);
        URLSchemeHandler::cancelDescription(*link);
        // A link without query items yields an empty list, which skips the loop.
        for (const auto& item :
             link->queryItems.value_or(std::vector<URLComponents::QueryItem>{})) {
            link->firstValue(item.name);
        }
    }
    // Both calls take the raw text, so they run even when parsing gave no link.
    URLSchemeHandler::parseShortcutID(text);
    handler->handleURL(text);
    return 0;
}
