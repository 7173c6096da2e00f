#include "plugins/actions/MenuPlugin.h"

#include <vector>

#include "plugins/actions/DesktopTargets.h"
#include "plugins/actions/ElementSearch.h"

namespace orvex {
namespace {

std::vector<std::string> readPath(const ActionParameters& params) {
    constexpr std::string_view key = MenuPlugin::pathParameter;
    // One text with " > " between the titles, or a list of titles.
    std::optional<std::string> joined;
    try {
        joined = params.text(key);
    } catch (const ParameterError&) {
    }
    std::vector<std::string> path;
    if (joined) {
        size_t start = 0;
        for (size_t at = joined->find(" > "); at != std::string::npos;
             start = at + 3, at = joined->find(" > ", start)) {
            path.push_back(joined->substr(start, at - start));
        }
        path.push_back(joined->substr(start));
    } else {
        path = params.texts(key).value_or(std::vector<std::string>{});
    }
    if (path.empty()) {
        throw ParameterError(parameterMessage(MenuPlugin::pathParameter, "is missing"));
    }
    for (const std::string& title : path) {
        if (title.empty()) {
            throw ParameterError(parameterMessage(MenuPlugin::pathParameter, "has an empty title"));
        }
    }
    return path;
}

}  // namespace

PluginResult MenuPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::vector<std::string> path = readPath(params);
    const Platform& desktop = desktopOf(context);
    const RunningApplication app = targetApplication(desktop, params.text(applicationParameter));
    Accessibility& accessibility = *desktop.accessibility;
    std::optional<ElementId> current = accessibility.menuBar(app.pid);
    if (!current) {
        return PluginResult::failure(app.name.value_or("The application") + " has no menu bar");
    }
    std::string reached;
    for (const std::string& title : path) {
        // A menu's items sit inside the menu that opens from its title, one level down: look a
        // few levels deep rather than at the children only.
        current = findElement(
            accessibility, *current,
            [&title](const AccessibilityElement& element) {
                return element.title && sameText(*element.title, title);
            },
            500);
        reached += (reached.empty() ? "" : " > ") + title;
        if (!current) {
            return PluginResult::failure("No menu item " + reached + " in " +
                                         app.name.value_or("the application"));
        }
    }
    accessibility.performAction(*current, "AXPress");
    return PluginResult::done();
}

}  // namespace orvex
