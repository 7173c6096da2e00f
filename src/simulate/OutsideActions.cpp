#include "simulate/OutsideActions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/PluginRunner.h"
#include "plugins/actions/AIActionPlugin.h"
#include "plugins/actions/FileOperationPlugin.h"
#include "plugins/actions/JavaScriptPlugin.h"
#include "plugins/actions/ShellCommandPlugin.h"
#include "plugins/actions/SystemPlugin.h"
#include "plugins/actions/WebAPIPlugin.h"

namespace orvex::simulate {
namespace {

struct OutsideKind {
    std::string_view pluginClass;
    // The text parameters the report shows, in this order. None that can carry a credential.
    std::vector<std::string_view> shown;
    // The values of the System action's "action" parameter that reach outside; empty when
    // every action of the kind does.
    std::vector<std::string_view> onlyActions;
};

const std::vector<OutsideKind>& outsideKinds() {
    static const std::vector<OutsideKind> kinds = {
        {ShellCommandPlugin::pluginClass,
         {ShellCommandPlugin::interpreterParameter, ShellCommandPlugin::commandParameter,
          ShellCommandPlugin::workingDirectoryParameter},
         {}},
        {JavaScriptPlugin::pluginClass, {}, {}},
        {WebAPIPlugin::pluginClass,
         {WebAPIPlugin::methodParameter, WebAPIPlugin::urlParameter},
         {}},
        {AIActionPlugin::pluginClass,
         {AIActionPlugin::baseURLParameter, AIActionPlugin::modelParameter},
         {}},
        {FileOperationPlugin::pluginClass,
         {FileOperationPlugin::operationParameter, FileOperationPlugin::pathParameter,
          FileOperationPlugin::destinationParameter, FileOperationPlugin::newNameParameter},
         {}},
        {SystemPlugin::pluginClass, {SystemPlugin::actionParameter}, {"emptyTrash"}},
    };
    return kinds;
}

const std::string* textOf(const Parameters& params, std::string_view key) {
    const auto found = params.find(std::string(key));
    return found != params.end() ? found->second.stringValue() : nullptr;
}

class SimulatedOutsideAction final : public ActionPlugin {
  public:
    SimulatedOutsideAction(const OutsideKind& kind, std::shared_ptr<ActionPlugin> real,
                           OutsideActionReport report)
        : kind_(kind), real_(std::move(real)), report_(std::move(report)) {}

    // Placeholders go in as they would for the real action, so the report shows what it would
    // have been given.
    PlaceholderQuoting placeholderQuoting(std::string_view parameter,
                                          const Parameters& params) const override {
        return real_ ? real_->placeholderQuoting(parameter, params) : PlaceholderQuoting::none;
    }

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override {
        if (!reachesOutside(params)) {
            real_->start(params, context, std::move(completion));
            return;
        }
        nlohmann::ordered_json details = nlohmann::ordered_json::object();
        for (std::string_view key : kind_.shown) {
            if (const std::string* text = textOf(params, key)) {
                details[std::string(key)] = *text;
            }
        }
        report_(kind_.pluginClass, details);
        completion(PluginResult::done());
    }

  private:
    bool reachesOutside(const Parameters& params) const {
        if (kind_.onlyActions.empty() || !real_) {
            return true;
        }
        const std::string* action = textOf(params, SystemPlugin::actionParameter);
        return action != nullptr && std::find(kind_.onlyActions.begin(), kind_.onlyActions.end(),
                                              *action) != kind_.onlyActions.end();
    }

    const OutsideKind& kind_;
    std::shared_ptr<ActionPlugin> real_;
    OutsideActionReport report_;
};

}  // namespace

void simulateOutsideActions(PluginRunner& runner, OutsideActionReport report) {
    for (const OutsideKind& kind : outsideKinds()) {
        const std::string name(kind.pluginClass);
        const auto found = runner.plugins().find(name);
        std::shared_ptr<ActionPlugin> real =
            found != runner.plugins().end() ? found->second : nullptr;
        runner.registerPlugin(std::make_shared<SimulatedOutsideAction>(kind, real, report), name);
    }
}

}  // namespace orvex::simulate
