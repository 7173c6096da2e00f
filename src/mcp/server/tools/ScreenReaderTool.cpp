/*
 * Reads an application's accessibility tree, searches it, acts on a found element or follows a
 * menu path to its last item. Each tool body runs inside guarded, and expected failures travel
 * back as finished replies, often in a variant beside the value. Finding and clicking share one
 * search, which filters a bulk walk by role and title and then reads the survivors again in full.
 * Nothing found is kept between calls: a click searches anew, so its index counts the matches of
 * that moment. Code that handles errors locally must let apiDisabled through, or guarded cannot
 * report it.
 */
#include "mcp/server/tools/ScreenReaderTool.h"

#include <fmt/format.h>

#include <algorithm>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/InterfaceTargets.h"
#include "platform/AccessibilityTree.h"
#include "plugins/actions/ElementSearch.h"

namespace orvex::mcp {
namespace {

constexpr int64_t kDefaultDepth = 5;
constexpr int64_t kDefaultChildren = 50;
// How far a search for elements looks: deep enough for real windows, bounded so that a huge or
// changing tree cannot hold a call for long.
constexpr size_t kSearchDepth = 30;
// Applies to each node, not to the whole search.
constexpr size_t kSearchChildren = 500;

// The roles whose elements carry a value worth reading; a bulk read of the tree leaves values out.
bool holdsValue(const std::string& role) {
    static const std::vector<std::string> kRoles = {
        "AXTextField",      "AXTextArea",  "AXComboBox",       "AXSlider",
        "AXIncrementor",    "AXCheckBox",  "AXRadioButton",    "AXProgressIndicator",
        "AXLevelIndicator", "AXScrollBar", "AXValueIndicator", "AXDateField"};
    return std::find(kRoles.begin(), kRoles.end(), role) != kRoles.end();
}

// Runs a tool body; an accessibility interface closed to this process becomes its failure, any
// other error goes on to the server, which reports it.
template <typename Body>
nlohmann::json guarded(Body body) {
    try {
        return body();
    } catch (const AccessibilityError& error) {
        // An error that yields no permission failure is rethrown with a bare throw, which keeps
        // the original exception object.
        if (auto failure = permissionFailure(error)) {
            return *failure;
        }
        throw;
    }
}

// Reads one element in full. Callers treat an empty result as "skip this one", so a single
// vanished element does not fail a whole call.
std::optional<AccessibilityElement> readAfresh(Accessibility& accessibility, ElementId id) {
    try {
        return accessibility.element(id);
    } catch (const AccessibilityError& error) {
        // An element that went away while the tree was read, or that its application cannot
        // describe just now (busy, half built), is simply not there; a search goes on without
        // it. Only a closed accessibility interface ends the search.
        if (error.code() != AccessibilityErrorCode::apiDisabled) {
            return std::nullopt;
        }
        throw;
    }
}

// How many children of each node the walk listed: the nodes come depth first, so each one's
// parent is the last node one level up.
std::vector<size_t> listedChildren(const std::vector<AccessibilityTreeNode>& nodes) {
    // Depths 0, 1, 2, 1 give the counts 2, 1, 0, 0: the root lists two children, and the first of
    // them lists one.
    std::vector<size_t> listed(nodes.size(), 0);
    std::vector<size_t> ancestors;
    for (size_t index = 0; index < nodes.size(); ++index) {
        // Cuts the chain back to the levels above this node. The minimum matters: resizing upwards
        // would add zeros, and these would be read as the index of the first node.
        ancestors.resize(std::min(ancestors.size(), nodes[index].depth));
        if (!ancestors.empty()) {
            ++listed[ancestors.back()];
        }
        ancestors.push_back(index);
    }
    return listed;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (const std::string& item : items) {
        // The separator goes in front of an item once there is text, so none trails at the end.
        text += (text.empty() ? "" : std::string(separator)) + item;
    }
    return text;
}

}  // namespace

// The order has to follow the order of the fields in ElementCriteria. An argument that is not
// given leaves its criterion unset.
ElementCriteria ElementCriteria::from(const nlohmann::json& arguments) {
    return {MCPToolArguments::string(arguments, "role"),
            MCPToolArguments::string(arguments, "title"),
            MCPToolArguments::string(arguments, "value")};
}

// All criteria that are set must hold, and an unset one accepts anything. The role is compared
// exactly, while title and value are tested with containsText; an element without a title cannot
// match a title criterion.
bool ElementCriteria::matches(const AccessibilityElement& element) const {
    if (role && element.role != *role) {
        return false;
    }
    if (title && !(element.title && containsText(*element.title, *title))) {
        return false;
    }
    // A secure field's value is never compared, so a search cannot probe it letter by letter.
    if (value &&
        (isSecureField(element) || !element.value || !containsText(*element.value, *value))) {
        return false;
    }
    return true;
}

// Words the criteria for the "not found" message, such as "role=AXButton, title~Save", where "="
// marks an exact comparison and "~" a text search.
std::string ElementCriteria::describe() const {
    std::vector<std::string> parts;
    if (role) {
        parts.push_back("role=" + *role);
    }
    if (title) {
        parts.push_back("title~" + *title);
    }
    if (value) {
        parts.push_back("value~" + *value);
    }
    return joined(parts, ", ");
}

ScreenReaderTool::ScreenReaderTool(std::shared_ptr<Workspace> workspace,
                                   std::shared_ptr<Accessibility> accessibility)
    : workspace_(std::move(workspace)), accessibility_(std::move(accessibility)) {}

// Gives the application to work on or a finished failure. A name that is not found does not fall
// back to the frontmost application, so a mistyped name cannot direct a click at another program;
// the reply lists what is running instead.
std::variant<RunningApplication, nlohmann::json> ScreenReaderTool::target(
    const std::optional<std::string>& appName) const {
    if (appName) {
        if (auto application = applicationNamed(*workspace_, *appName)) {
            return *application;
        }
        return MCPToolResult::failure("TOOL_FAILED",
                                      "'" + *appName + "' not found. Running: " +
                                          runningApplicationNames(*workspace_, false));
    }
    if (auto front = workspace_->frontmostApplication()) {
        return *front;
    }
    return MCPToolResult::failure("TOOL_FAILED", "No frontmost application");
}

nlohmann::json ScreenReaderTool::readScreen(const nlohmann::json& arguments) const {
    return guarded([&]() -> nlohmann::json {
        if (auto failure = permissionFailure(*accessibility_)) {
            return *failure;
        }
        const auto found = target(MCPToolArguments::string(arguments, "app_name"));
        if (const auto* failure = std::get_if<nlohmann::json>(&found)) {
            return *failure;
        }
        const auto& application = std::get<RunningApplication>(found);
        // An application without a name is still reported recognisably, for instance as "pid
        // 4321".
        const std::string name =
            application.name.value_or("pid " + std::to_string(application.pid));
        const auto root = accessibility_->applicationElement(application.pid);
        if (!root) {
            return MCPToolResult::failure("TOOL_FAILED",
                                          "Cannot read the accessibility tree of '" + name + "'");
        }
        if (MCPToolArguments::boolean(arguments, "enhanced").value_or(false)) {
            // Only some toolkits know the attribute; the others read the same without it.
            try {
                // Set before the walk, so that the tree is read after the request has been made. A
                // refusal is ignored unless the whole interface is closed.
                accessibility_->setAttribute(*root, "AXEnhancedUserInterface", true);
            } catch (const AccessibilityError& error) {
                if (error.code() == AccessibilityErrorCode::apiDisabled) {
                    throw;
                }
            }
        }
        // The clamp comes before the cast because a negative number turned into size_t would be an
        // enormous limit: -1 becomes 0 here.
        const auto maxDepth = static_cast<size_t>(std::clamp<int64_t>(
            MCPToolArguments::integer(arguments, "max_depth").value_or(kDefaultDepth), 0,
            kMaxDepth));
        const auto maxChildren = static_cast<size_t>(std::clamp<int64_t>(
            MCPToolArguments::integer(arguments, "max_children").value_or(kDefaultChildren), 0,
            kMaxChildren));
        std::vector<AccessibilityTreeNode> nodes =
            accessibilityTree(*accessibility_, *root, maxDepth, maxChildren, kMaxElements);
        // Fills in the values the walk left out, at the cost of one more read per element. It is
        // therefore limited to roles known to hold a value, and secure fields are passed over so
        // that their content is not fetched here. If the read finds nothing, the element stays in
        // the reply without a value.
        for (AccessibilityTreeNode& node : nodes) {
            if (!node.element.value && holdsValue(node.element.role) &&
                !isSecureField(node.element)) {
                if (auto fresh = readAfresh(*accessibility_, node.element.id)) {
                    node.element.value = fresh->value;
                }
            }
        }
        nlohmann::json reply = {{"app", name}, {"pid", application.pid}};
        // Counted over the complete list, before any role filter, so a filtered reply does not
        // mark elements as truncated merely because their children were filtered out.
        const std::vector<size_t> listed = listedChildren(nodes);
        const auto describe = [&](size_t index) {
            nlohmann::json element = elementJson(nodes[index].element);
            // The element reports more children than the walk listed, whichever limit cut them: 80
            // children with a max_children of 50 leave at most 50 listed, and the mark tells the
            // client to ask for more.
            if (nodes[index].element.childCount > listed[index]) {
                element["_truncated"] = true;
            }
            return element;
        };
        if (MCPToolArguments::boolean(arguments, "flatten").value_or(false)) {
            const auto role = MCPToolArguments::string(arguments, "role");
            nlohmann::json elements = nlohmann::json::array();
            for (size_t index = 0; index < nodes.size(); ++index) {
                // The role filter belongs to the flat form alone; dropping nodes from the nested
                // form would leave children without their parent.
                if (role && nodes[index].element.role != *role) {
                    continue;
                }
                nlohmann::json element = describe(index);
                // The flat list has no nesting, so the depth is what remains of each element's
                // place in the tree.
                element["depth"] = nodes[index].depth;
                elements.push_back(std::move(element));
            }
            reply["count"] = elements.size();
            reply["elements"] = std::move(elements);
            return MCPToolResult::jsonText(reply, "Failed to serialize accessibility tree");
        }
        // The nodes come depth first; each one's parent is the last node one level up.
        std::vector<nlohmann::json> open;
        // Finishes the innermost open element and attaches it to its parent. An element is moved
        // into its parent only when its own children are complete, since the parent receives it by
        // value. At least two entries must be open.
        const auto close = [&open] {
            nlohmann::json done = std::move(open.back());
            open.pop_back();
            open.back()["children"].push_back(std::move(done));
        };
        // An outer object that stands above the root, so that the root too has a parent to be
        // attached to. It is never closed, and an element at depth d sits at position d + 1.
        open.push_back(nlohmann::json::object());
        for (size_t index = 0; index < nodes.size(); ++index) {
            // Closes what the next node does not belong to. After a node at depth 2 four entries
            // are open; a following node at depth 1 closes two of them, leaving the outer object
            // and the root, and then becomes the root's next child.
            while (open.size() > nodes[index].depth + 1) {
                close();
            }
            open.push_back(describe(index));
        }
        // The last branch is still open when the nodes run out.
        while (open.size() > 1) {
            close();
        }
        // With no nodes at all nothing was attached, and the tree is reported as null.
        reply["tree"] =
            open.front().contains("children") ? open.front()["children"][0] : nlohmann::json();
        return MCPToolResult::jsonText(reply, "Failed to serialize accessibility tree");
    });
}

// Returns the application with its matches, or a failure if there is no permission or no such
// application. Matches keep the depth-first order of the walk, which is the order that the index
// of clickElement counts in.
std::variant<ScreenReaderTool::Search, nlohmann::json> ScreenReaderTool::search(
    const ElementCriteria& criteria, const std::optional<std::string>& appName) const {
    if (auto failure = permissionFailure(*accessibility_)) {
        return *failure;
    }
    const auto found = target(appName);
    if (const auto* failure = std::get_if<nlohmann::json>(&found)) {
        return *failure;
    }
    Search result{std::get<RunningApplication>(found), {}};
    const auto root = accessibility_->applicationElement(result.application.pid);
    if (!root) {
        // An application without a readable root counts as having no matches, so findElement
        // answers with a count of 0 and clickElement with ELEMENT_NOT_FOUND.
        return result;
    }
    // The value criterion is left out of the first pass: the walk brings no values, so it would
    // reject every candidate.
    const ElementCriteria shape{criteria.role, criteria.title, std::nullopt};
    for (const AccessibilityTreeNode& node :
         accessibilityTree(*accessibility_, *root, kSearchDepth, kSearchChildren)) {
        // A bulk read leaves values and actions out, so candidates are read again in full.
        if (node.depth == 0 || !shape.matches(node.element)) {
            // Depth 0 is the application element itself, which is the place searched and not a
            // result.
            continue;
        }
        // The full criteria are tested on the fresh copy, role and title included, because the
        // element may have changed since the walk. The fresh copy also brings the actions that
        // clickElement checks.
        if (auto element = readAfresh(*accessibility_, node.element.id);
            element && criteria.matches(*element)) {
            result.matches.push_back(std::move(*element));
        }
    }
    return result;
}

nlohmann::json ScreenReaderTool::findElement(const nlohmann::json& arguments) const {
    return guarded([&]() -> nlohmann::json {
        const ElementCriteria criteria = ElementCriteria::from(arguments);
        // Without this an empty set of criteria would match every element and return the whole
        // tree.
        if (criteria.isEmpty()) {
            return MCPToolResult::failure(
                "INVALID_ARGS", "At least one search criterion required: role, title, or value");
        }
        const auto outcome = search(criteria, MCPToolArguments::string(arguments, "app_name"));
        if (const auto* failure = std::get_if<nlohmann::json>(&outcome)) {
            return *failure;
        }
        const Search& found = std::get<Search>(outcome);
        nlohmann::json matches = nlohmann::json::array();
        for (const AccessibilityElement& element : found.matches) {
            matches.push_back(elementJson(element));
        }
        // No match is a normal answer with a count of 0. The entries of a braced list are
        // evaluated left to right, so the count is read before the array is moved away; swapping
        // the two would report 0.
        return MCPToolResult::jsonText({{"app", found.application.name.value_or("")},
                                        {"count", matches.size()},
                                        {"matches", std::move(matches)}},
                                       "Failed to serialize matches");
    });
}

nlohmann::json ScreenReaderTool::clickElement(const nlohmann::json& arguments) const {
    return guarded([&]() -> nlohmann::json {
        const ElementCriteria criteria = ElementCriteria::from(arguments);
        if (criteria.isEmpty()) {
            return MCPToolResult::failure(
                "INVALID_ARGS", "At least one search criterion required: role, title, or value");
        }
        const std::string action =
            MCPToolArguments::string(arguments, "action").value_or("AXPress");
        const int64_t index = MCPToolArguments::integer(arguments, "index").value_or(0);
        const auto outcome = search(criteria, MCPToolArguments::string(arguments, "app_name"));
        if (const auto* failure = std::get_if<nlohmann::json>(&outcome)) {
            return *failure;
        }
        const Search& found = std::get<Search>(outcome);
        const std::string appName = found.application.name.value_or("");
        // Tested before the index, so that an empty result is reported as not found and not as an
        // index out of range.
        if (found.matches.empty()) {
            return MCPToolResult::failure(
                "ELEMENT_NOT_FOUND",
                "No element matching " + criteria.describe() + " in '" + appName + "'");
        }
        // The sign is tested before the cast to an unsigned type. Three matches allow the indexes
        // 0 to 2.
        if (index < 0 || static_cast<size_t>(index) >= found.matches.size()) {
            return MCPToolResult::failure(
                "INVALID_ARGS", fmt::format("index {} out of range: {} element(s) match", index,
                                            found.matches.size()));
        }
        const AccessibilityElement& element = found.matches[static_cast<size_t>(index)];
        // Compared exactly with the actions the element listed when it was read again. The failure
        // names the supported ones, so the client can choose another.
        if (std::find(element.actions.begin(), element.actions.end(), action) ==
            element.actions.end()) {
            return MCPToolResult::failure(
                "ACTION_UNSUPPORTED",
                "Element does not support '" + action + "'. Supported actions: [" +
                    joined(element.actions, ", ") +
                    "] Fall back to coordinate click at the element's position.");
        }
        try {
            accessibility_->performAction(element.id, action);
        } catch (const AccessibilityError& error) {
            if (error.code() == AccessibilityErrorCode::apiDisabled) {
                throw;
            }
            // Apart from a closed interface, an error here concerns this one element and is
            // returned with its numeric code.
            return MCPToolResult::failure("TOOL_FAILED", fmt::format("'{}' failed (AXError {})",
                                                                     action, error.numericCode()));
        }
        std::string performed = "Performed " + action + " on " + element.role;
        if (element.title) {
            performed += " '" + *element.title + "'";
        }
        // The element is described as it was found, before the action; any effect of the action on
        // it does not show here.
        return MCPToolResult::jsonText({{"result", performed},
                                        {"match_index", index},
                                        {"match_count", found.matches.size()},
                                        {"element", elementJson(element)}},
                                       "Failed to serialize result");
    });
}

nlohmann::json ScreenReaderTool::clickMenu(const nlohmann::json& arguments) const {
    return guarded([&]() -> nlohmann::json {
        const auto appName = MCPToolArguments::string(arguments, "app_name");
        const std::vector<std::string> path = MCPToolArguments::strings(arguments, "menu_path");
        // The application must be named: a missing name is refused here, before target could
        // choose the frontmost one.
        if (!appName || path.empty()) {
            return MCPToolResult::failure("INVALID_ARGS",
                                          "Required: app_name and menu_path (non-empty array)");
        }
        const auto found = target(appName);
        if (const auto* failure = std::get_if<nlohmann::json>(&found)) {
            return *failure;
        }
        if (auto failure = permissionFailure(*accessibility_)) {
            return *failure;
        }
        const auto& application = std::get<RunningApplication>(found);
        // Brings the application forward before its menu bar is asked for. From here on a failure
        // leaves it activated.
        workspace_->activate(application.pid);
        std::optional<ElementId> current = accessibility_->menuBar(application.pid);
        if (!current) {
            return MCPToolResult::failure("TOOL_FAILED",
                                          "Cannot access menu bar for '" + *appName +
                                              "': it shows none on the accessibility bus.");
        }
        // Each round looks for one title among the children of the element found in the round
        // before, starting at the menu bar. For File > Export > PDF, level 0 finds File in the bar
        // and level 2 finds PDF under Export. Levels in the messages count from 0.
        for (size_t level = 0; level < path.size(); ++level) {
            const std::string& title = path[level];
            std::vector<ElementId> candidates;
            try {
                candidates = accessibility_->children(*current);
            } catch (const AccessibilityError& error) {
                if (error.code() == AccessibilityErrorCode::apiDisabled) {
                    throw;
                }
                return MCPToolResult::failure(
                    "TOOL_FAILED", fmt::format("Cannot read menu children at level {}", level));
            }
            // Toolkits put a menu's items either right under its title item or inside an
            // untitled menu between them.
            std::optional<AccessibilityElement> next;
            // The list can grow while it is searched, so it is walked by index and its size is
            // read again each time; an insertion could invalidate iterators.
            for (size_t index = 0; index < candidates.size() && !next; ++index) {
                auto child = readAfresh(*accessibility_, candidates[index]);
                if (!child) {
                    continue;
                }
                if (child->title && sameText(*child->title, title)) {
                    next = std::move(child);
                } else if (child->role == "AXMenu" && !child->title) {
                    const std::vector<ElementId> items = accessibility_->children(child->id);
                    // The items of an untitled menu join the end of the list and are examined in
                    // the same level, after the remaining direct children. The menu thus uses up
                    // no entry of the path.
                    candidates.insert(candidates.end(), items.begin(), items.end());
                }
            }
            if (!next) {
                return MCPToolResult::failure(
                    "ELEMENT_NOT_FOUND", fmt::format("'{}' not found at level {}", title, level));
            }
            // Only steps before the last need children; the last one is the item to press.
            if (level + 1 < path.size() && next->childCount == 0) {
                return MCPToolResult::failure("TOOL_FAILED", "'" + title + "' has no submenu");
            }
            current = next->id;
        }
        try {
            // Only the final item is pressed. The menus above it were looked up in the tree, with
            // no action performed on them.
            accessibility_->performAction(*current, "AXPress");
        } catch (const AccessibilityError& error) {
            if (error.code() == AccessibilityErrorCode::apiDisabled) {
                throw;
            }
            return MCPToolResult::failure(
                "TOOL_FAILED",
                fmt::format("Failed to click '{}' (AXError {})", path.back(), error.numericCode()));
        }
        return MCPToolResult::text("Menu navigation completed: " + joined(path, " > "));
    });
}

}  // namespace orvex::mcp
