#pragma once

#include <exception>
#include <string>
#include <utility>

#include "plugins/ActionPlugin.h"
#include "plugins/actions/ActionParameters.h"

namespace orvex {

// Runs `body` and turns anything it throws into a failure, so that no error of a parameter or of
// a desktop service ever leaves a plug-in as an exception. The messages of the services are
// written for users ("No application with the identifier ..."), so they are passed on as they
// are.
template <typename Body>
PluginResult guarded(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        return PluginResult::failure(error.what());
    } catch (...) {
        return PluginResult::failure("The action failed with an unknown error");
    }
}

// The desktop's services as a run sees them; throws when the run was started without them.
const Platform& desktopOf(const ActionContext& context);

// A plug-in whose work is done by the time its call to the desktop returns: it checks its
// parameters, asks the desktop, and completes before start() returns. It runs on the thread that
// starts the action, a worker for shortcut runs, so a desktop that is slow to answer holds only
// that worker. Stateless between calls.
class DesktopActionPlugin : public ActionPlugin {
  public:
    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) final {
        completion(guarded([&] { return perform(ActionParameters(params), context); }));
    }

  protected:
    virtual PluginResult perform(const ActionParameters& params, const ActionContext& context) = 0;
};

}  // namespace orvex
