/*
 * Installs the engine's reactions on the link handler, once, at the first start(). Each closure
 * locks a weak engine pointer when it is called, so a link that arrives after the engine is gone
 * gets an empty or false answer, or no effect. What the run and stop-by-name closures return
 * decides the answer the handler gives to the link.
 */
#include "engine/URLSchemeEventSource.h"

#include "engine/OXEngine.h"
#include "links/URLSchemeHandler.h"

namespace orvex {

void URLSchemeEventSource::start(OXEngine& engine) {
    // A "start" link restarts the engine from inside the handler's own onStart; installing the
    // callbacks again there would destroy the closure that is running. Once is enough, as they
    // stay installed across stop().
    if (installed_) {
        return;
    }
    installed_ = true;
    // The engine has to be owned by a shared_ptr already; otherwise this pointer is empty and no
    // closure ever finds it.
    const std::weak_ptr<OXEngine> weak = engine.weak_from_this();
    URLSchemeHandler& handler = *handler_;
    handler.onRunByName = [weak](const std::string& name) -> std::optional<std::string> {
        if (auto engine = weak.lock()) {
            return engine->handleLinkRunByName(name);
        }
        // The handler answers an empty result with "no such shortcut".
        return std::nullopt;
    };
    handler.onRunByID = [weak](EntityID shortcutID) -> std::optional<std::string> {
        if (auto engine = weak.lock()) {
            return engine->handleLinkRunByID(shortcutID);
        }
        return std::nullopt;
    };
    if (openEditor_) {
        handler.onOpenEditor = [weak, openEditor = openEditor_](const std::string& url) {
            if (auto engine = weak.lock()) {
                // Queued on the engine's loop instead of running inside the handler's call. The
                // engine may go away before the task runs, so the task checks again.
                engine->loop().post([weak, openEditor, url] {
                    if (weak.lock()) {
                        openEditor(url);
                    }
                });
            }
        };
    }
    handler.onStart = [weak] {
        if (auto engine = weak.lock()) {
            engine->start();
        }
    };
    handler.onStop = [weak] {
        if (auto engine = weak.lock()) {
            engine->stop();
        }
    };
    handler.onStopRunsByName = [weak](const std::string& name) {
        auto engine = weak.lock();
        return engine && engine->handleLinkStopByName(name);
    };
    handler.onStopRunsByID = [weak](EntityID shortcutID) {
        if (auto engine = weak.lock()) {
            engine->stopShortcutRuns(shortcutID);
        }
    };
    handler.onStopAllRuns = [weak] {
        if (auto engine = weak.lock()) {
            engine->stopAllRuns();
        }
    };
    handler.onConfirmRun = [weak](const std::string& description, std::function<void(bool)> reply) {
        if (auto engine = weak.lock()) {
            engine->confirmExternalRun(description, std::move(reply));
        }
    };
    handler.canConfirm = [weak] {
        auto engine = weak.lock();
        // With the engine gone this is false, so the handler blocks a request without a valid
        // token at once and does not list it as waiting for a reply.
        return engine && engine->canConfirmExternalRun();
    };
}

}  // namespace orvex
