/*
 * Gives plug-ins the platform by reference, throwing when there is none so that callers need no
 * check.
 */
#include "plugins/actions/DesktopActionPlugin.h"

#include <stdexcept>

namespace orvex {

const Platform& desktopOf(const ActionContext& context) {
    if (!context.platform) {
        throw std::runtime_error("The desktop's services are not available to this action");
    }
    return *context.platform;
}

}  // namespace orvex
