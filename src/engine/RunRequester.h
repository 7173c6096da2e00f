#pragma once

#include <optional>

#include "engine/ShortcutRunHistory.h"

namespace orvex {

// The shortcut run or single action whose plug-in is running on the current thread. Plug-ins run
// synchronously on the thread that runs the step, so the engine-control plug-in's handler can
// tell which shortcut or action asked for a command: a replay must never replay the one that
// asked for it, whatever its stored parameters said before its placeholders were filled.
class RunRequester {
  public:
    using Item = ShortcutRunHistory::Item;

    static std::optional<Item> current() { return current_; }

    // Names the requester for the lifetime of the scope, on this thread only.
    class Scope {
      public:
        explicit Scope(Item item) : previous_(current_) { current_ = item; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        std::optional<Item> previous_;
    };

  private:
    static inline thread_local std::optional<Item> current_{};
};

}  // namespace orvex
