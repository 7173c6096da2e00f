#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/EngineEventSource.h"

namespace orvex {

class URLSchemeHandler;

// Connects the link handler to the engine: start() installs the handler's six callbacks on the
// engine's reactions, each holding the engine weakly. stop() leaves them installed, so that a
// "start" link still reaches a stopped engine.
//
// Threads: the main loop, like the engine and the handler.
class URLSchemeEventSource final : public EngineEventSource {
  public:
    // `openEditor` receives editor links on the main loop; without it the handler has no editor
    // to hand them to and answers that it did nothing.
    explicit URLSchemeEventSource(std::shared_ptr<URLSchemeHandler> handler,
                                  std::function<void(const std::string& url)> openEditor = {})
        : handler_(std::move(handler)), openEditor_(std::move(openEditor)) {}

    void start(OXEngine& engine) override;
    void stop() override {}

    const std::shared_ptr<URLSchemeHandler>& handler() const { return handler_; }

  private:
    std::shared_ptr<URLSchemeHandler> handler_;
    std::function<void(const std::string& url)> openEditor_;
    bool installed_ = false;
};

}  // namespace orvex
