#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/AccessibilityTree.h"
#include "platform/linux/atspi/AccessibilityBus.h"

namespace orvex {

class GlibLoopThread;

// Accessibility over AT-SPI (libatspi). Every libatspi call runs on the GLib loop thread, since
// libatspi's connection dispatches on GLib's default context and keeps unlocked caches; callers
// on other threads wait for their answer there. Trust is the accessibility bus being reachable.
// Elements are named by numbers handed out per (bus name, object path), so that one element
// keeps one number for as long as the process runs. Safe from any thread.
class AtspiAccessibility final : public Accessibility, public AccessibilityTreeReader {
  public:
    explicit AtspiAccessibility(std::shared_ptr<GlibLoopThread> loopThread);
    ~AtspiAccessibility() override;

    bool isTrusted() const override;
    bool promptForTrust() override;
    std::optional<ElementId> applicationElement(int32_t pid) override;
    AccessibilityElement element(ElementId element) override;
    std::vector<ElementId> children(ElementId element) override;
    std::optional<ElementId> parent(ElementId element) override;
    std::optional<ElementId> window(ElementId element) override;
    std::optional<ElementId> elementAtPoint(Point point) override;
    std::optional<ElementId> focusedElement() override;
    std::optional<ElementId> focusedElement(int32_t pid) override;
    std::optional<ElementId> menuBar(int32_t pid) override;
    void performAction(ElementId element, const std::string& action) override;
    void setValue(ElementId element, const std::string& value) override;
    void setAttribute(ElementId element, const std::string& name,
                      const nlohmann::json& value) override;
    // In bulk when the application lists children in one call, else element by element.
    std::vector<AccessibilityTreeNode> tree(ElementId root, size_t maxDepth, size_t maxChildren,
                                            size_t maxNodes) override;

  private:
    class Client;
    // Runs `work` with the client on the loop thread, once the bus is known to answer.
    template <typename Work>
    auto onClient(Work&& work);

    std::shared_ptr<GlibLoopThread> loopThread_;
    // Owned by the loop thread: created, used and destroyed there.
    std::shared_ptr<Client> client_;
    mutable std::atomic<bool> trusted_{false};
};

}  // namespace orvex
