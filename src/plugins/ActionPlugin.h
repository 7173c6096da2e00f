#pragma once

#include <string_view>

#include "model/AnyCodable.h"
#include "plugins/ActionContext.h"
#include "plugins/PluginResult.h"

namespace orvex {

// Performs one kind of action. Each concrete class names itself with a static `pluginClass`,
// the text actions use to refer to it, and is listed once in actions/ActionPluginRegistry.cpp.
// The engine keeps one instance of each class for its whole life and starts it from the
// executor's worker threads, several runs at once when shortcuts overlap, so implementations
// keep no unguarded state between calls.
// How the text a placeholder brings in ("{{clipboard}}", "{{previousResult}}", a date) goes into
// a parameter. Outside text (a copied page, a web reply) must never become code: in a parameter
// that a shell runs it goes in as one quoted word, in a script as one string literal; in one that
// another program runs, where no quoting is known to be safe, a placeholder is refused.
enum class PlaceholderQuoting { none, shellWord, javaScriptString, refused };

class ActionPlugin {
  public:
    virtual ~ActionPlugin() = default;

    // How placeholders go into `parameter`, given all the action's parameters as stored.
    virtual PlaceholderQuoting placeholderQuoting(std::string_view parameter,
                                                  const Parameters& params) const {
        (void)parameter;
        (void)params;
        return PlaceholderQuoting::none;
    }

    // Starts the action with its parameters and returns without waiting for it. The action calls
    // `completion` exactly once with its outcome, failures included (it never throws them): from
    // the main loop when it had to wait, or before start() returns when it had nothing to wait
    // for. An action that waits gives up once `context.stop` says so.
    virtual void start(const Parameters& params, const ActionContext& context,
                       ActionCompletion completion) = 0;
};

// The form for actions whose work is done as soon as it is done: execute() runs on the thread
// that starts the action (a worker, never the main loop for shortcut runs) and its result
// completes the action at once.
class InstantActionPlugin : public ActionPlugin {
  public:
    virtual PluginResult execute(const Parameters& params) = 0;

    void start(const Parameters& params, const ActionContext&, ActionCompletion completion) final {
        completion(execute(params));
    }
};

}  // namespace orvex
