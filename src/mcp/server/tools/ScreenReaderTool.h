#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

namespace orvex::mcp {

// What find_element, click_element and wait_until look for: an equal role, and title and value
// containing the given texts (ignoring letter case). Absent criteria match anything.
struct ElementCriteria {
    std::optional<std::string> role;
    std::optional<std::string> title;
    std::optional<std::string> value;

    static ElementCriteria from(const nlohmann::json& arguments);
    bool isEmpty() const { return !role && !title && !value; }
    bool matches(const AccessibilityElement& element) const;
    // "role=AXButton, title~Save, value~draft"
    std::string describe() const;
};

// read_screen, find_element, click_element and click_menu over the platform's Accessibility,
// finding applications through its Workspace. Holds no state; safe from any thread.
class ScreenReaderTool {
  public:
    // What one read_screen answer may hold whatever it asks for, so that a huge tree cannot grow
    // the answer (and the walk behind it) without bound; what is cut is marked `_truncated`.
    static constexpr int64_t kMaxDepth = 30;
    static constexpr int64_t kMaxChildren = 500;
    static constexpr size_t kMaxElements = 2000;

    ScreenReaderTool(std::shared_ptr<Workspace> workspace,
                     std::shared_ptr<Accessibility> accessibility);

    nlohmann::json readScreen(const nlohmann::json& arguments) const;
    nlohmann::json findElement(const nlohmann::json& arguments) const;
    nlohmann::json clickElement(const nlohmann::json& arguments) const;
    nlohmann::json clickMenu(const nlohmann::json& arguments) const;

    // The elements of the application named (the front one when none is) that meet the
    // criteria, in tree order, each read afresh; or the failure that says why none could be
    // looked for. Throws AccessibilityError when the interface refuses.
    struct Search {
        RunningApplication application;
        std::vector<AccessibilityElement> matches;
    };
    std::variant<Search, nlohmann::json> search(const ElementCriteria& criteria,
                                                const std::optional<std::string>& appName) const;

  private:
    std::variant<RunningApplication, nlohmann::json> target(
        const std::optional<std::string>& appName) const;

    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Accessibility> accessibility_;
};

}  // namespace orvex::mcp
