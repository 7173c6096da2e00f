/*
 * Keeps handlers by name in a mutex-guarded map; a lookup hands back a copy, so the handler runs
 * outside the lock.
 */
#include "mcp/server/MCPToolRegistry.h"

#include <nlohmann/json.hpp>

namespace orvex::mcp {

void MCPToolRegistry::add(const std::string& name, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[name] = std::move(handler);
}

MCPToolRegistry::Handler MCPToolRegistry::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = handlers_.find(name);
    return found == handlers_.end() ? Handler{} : found->second;
}

}  // namespace orvex::mcp
