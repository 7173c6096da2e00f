#include "plugins/actions/InterfacePlugin.h"

#include <optional>

#include "plugins/actions/DesktopTargets.h"
#include "plugins/actions/ElementSearch.h"

namespace orvex {

PluginResult InterfacePlugin::perform(const ActionParameters& params,
                                      const ActionContext& context) {
    std::optional<std::string> role = params.text(roleParameter);
    const auto title = params.text(titleParameter);
    const auto value = params.text(valueParameter);
    const std::string action = params.text(actionParameter).value_or("AXPress");
    if (!role && !title && !value) {
        throw ParameterError(
            "The parameter \"role\", \"title\" or \"value\" must say which element to press");
    }
    if (role && !role->starts_with("AX")) {
        std::string named = "AX" + *role;
        named[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(named[2])));
        role = named;
    }

    const Platform& desktop = desktopOf(context);
    const RunningApplication app = targetApplication(desktop, params.text(applicationParameter));
    Accessibility& accessibility = *desktop.accessibility;
    const auto root = accessibility.applicationElement(app.pid);
    const auto found =
        root ? findElement(
                   accessibility, *root,
                   [&](const AccessibilityElement& element) {
                       return (!role || sameText(element.role, *role)) &&
                              (!title || (element.title && sameText(*element.title, *title))) &&
                              (!value || element.value == value);
                   })
             : std::nullopt;
    if (!found) {
        std::string wanted;
        for (const auto& [name, text] :
             {std::pair{"role", role}, std::pair{"title", title}, std::pair{"value", value}}) {
            if (text) {
                wanted += std::string(wanted.empty() ? "" : ", ") + name + " \"" + *text + "\"";
            }
        }
        return PluginResult::failure("No element with " + wanted + " in " +
                                     app.name.value_or("the application"));
    }
    accessibility.performAction(*found, action);
    return PluginResult::done();
}

}  // namespace orvex
