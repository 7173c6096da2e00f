/*
 * Turns a result into debug text by visiting its variant with one overload per case.
 */
#include "plugins/PluginResult.h"

namespace orvex {

std::string PluginResult::description() const {
    // std::visit needs an overload for each alternative, so a case added to the variant without
    // one here fails to compile.
    struct Describe {
        std::string operator()(const Success& result) const {
            return "success(\"" + result.output + "\")";
        }
        std::string operator()(const Condition& result) const {
            return result.value ? "condition(true)" : "condition(false)";
        }
        std::string operator()(const Failure& result) const {
            return "failure(\"" + result.message + "\")";
        }
        std::string operator()(const Done&) const { return "done"; }
        std::string operator()(const Stop&) const { return "stop"; }
    };
    return std::visit(Describe{}, value);
}

}  // namespace orvex
