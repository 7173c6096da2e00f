/*
 * Turns an entry of the tool table into the JSON a client sees. of() fills in the shared
 * coordinates sentence and parses the schema text; fallbackOf() starts from that result and merges
 * the entry's patch over it, so the short form differs only where the patch says so. The JSON text
 * is parsed on each call, and malformed text in the table shows up here as a parse exception, not
 * at compile time.
 */
#include "mcp/protocol/MCPToolDescriptor.h"

#include <nlohmann/json.hpp>

namespace orvex::mcp::MCPToolDescriptor {

nlohmann::json of(const MCPToolTable::Tool& tool) {
    // A copy is needed because the table's text is constant and the marker is replaced in place.
    std::string description(tool.description);
    const std::string_view marker = "@COORDINATES@";
    // Replaces the first marker only, so a description may contain it once; a second one would
    // reach clients as it stands. Descriptions without the marker pass through unchanged.
    if (const auto at = description.find(marker); at != std::string::npos) {
        description.replace(at, marker.size(), MCPToolTable::coordinatesSentence);
    }
    // The schema is parsed so that it is embedded as a JSON object. Passed as text, it would
    // arrive at the client as one quoted string.
    return {{"name", tool.name},
            {"description", std::move(description)},
            {"inputSchema", nlohmann::json::parse(tool.inputSchema)}};
}

nlohmann::json fallbackOf(const MCPToolTable::Tool& tool) {
    nlohmann::json descriptor = of(tool);
    // An entry without a patch keeps the full descriptor. The test is needed because parsing empty
    // text throws.
    if (!tool.fallbackPatch.empty()) {
        // A merge patch goes down into objects member by member, and null removes a member. For
        // orvex_run_shortcut the description is replaced and waitTimeoutSeconds loses "minimum"
        // and "maximum" but keeps its "type", while the "name" and "id" properties stay as they
        // were. Arrays are not merged: a patch holding one would replace it whole.
        descriptor.merge_patch(nlohmann::json::parse(tool.fallbackPatch));
    }
    return descriptor;
}

}  // namespace orvex::mcp::MCPToolDescriptor
