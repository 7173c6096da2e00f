#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "coach/observation/GlobalUIObservation.h"
#include "coach/providers/CoachContextProvider.h"

namespace orvex {

// The provider the coach is actually handed: the application's own provider joined with the
// cross-application one. While the user points at another application, that application's
// context follows the product's and the cross-application answers are tried first; while the
// user points at the product itself, its own answers come first. Calls come from the thread that
// owns the engine.
class ResidentCoachContextProvider final : public CoachProvider {
  public:
    ResidentCoachContextProvider(
        std::shared_ptr<CoachProvider> appProvider, std::shared_ptr<CoachProvider> globalProvider,
        std::function<std::optional<GlobalUIObservation>()> globalObservationProvider,
        std::function<std::set<std::string>()> localBundleIdentifiersProvider);

    std::string manualText() override;
    std::string configurationSummary() override;
    std::optional<std::string> shortcutInfo(const std::string& name) override;
    std::string recentActivity(std::size_t limit) override;
    std::optional<CoachLocalActionResult> handleLocalActionRequest(
        const std::string& question) override;

    // Whether the current observation is of an application other than this product.
    bool isCrossApplication() const;

  private:
    std::shared_ptr<CoachProvider> appProvider_;
    std::shared_ptr<CoachProvider> globalProvider_;
    std::function<std::optional<GlobalUIObservation>()> globalObservationProvider_;
    std::function<std::set<std::string>()> localBundleIdentifiersProvider_;
};

}  // namespace orvex
