#include "coach/observation/PointerHelpCenter.h"

namespace orvex {

void PointerHelpCenter::update(const std::optional<PointerHelpTarget>& target, MonotonicTime now) {
    {
        std::lock_guard lock(mutex_);
        if (!target) {
            if (!currentTarget_) {
                return;
            }
            lastTarget_ = std::move(currentTarget_);
            lastTargetDate_ = now;
            currentTarget_.reset();
        } else {
            if (currentTarget_ == target) {
                return;
            }
            currentTarget_ = target;
            lastTarget_ = target;
            lastTargetDate_ = now;
        }
    }
    // Observers run outside the lock so that they may ask the centre again.
    currentTargetChanged_.emit(target);
}

void PointerHelpCenter::clear(const std::optional<std::string>& identifier, MonotonicTime now) {
    {
        // Checked and cleared under one lock: a control that became current meanwhile is not
        // the one the caller meant to clear.
        std::lock_guard lock(mutex_);
        if (!currentTarget_ || (identifier && currentTarget_->identifier != *identifier)) {
            return;
        }
        lastTarget_ = std::move(currentTarget_);
        lastTargetDate_ = now;
        currentTarget_.reset();
    }
    currentTargetChanged_.emit(std::nullopt);
}

void PointerHelpCenter::remember(const PointerHelpTarget& target, MonotonicTime now) {
    std::lock_guard lock(mutex_);
    lastTarget_ = target;
    lastTargetDate_ = now;
}

std::optional<PointerHelpFocus> PointerHelpCenter::focus(Duration maxAge, MonotonicTime now) const {
    std::lock_guard lock(mutex_);
    if (currentTarget_) {
        return PointerHelpFocus{*currentTarget_, PointerHelpFocus::State::current};
    }
    if (lastTarget_ && lastTargetDate_ && now - *lastTargetDate_ <= maxAge) {
        return PointerHelpFocus{*lastTarget_, PointerHelpFocus::State::recent};
    }
    return std::nullopt;
}

std::optional<PointerHelpTarget> PointerHelpCenter::currentTarget() const {
    std::lock_guard lock(mutex_);
    return currentTarget_;
}

std::optional<PointerHelpTarget> PointerHelpCenter::lastTarget() const {
    std::lock_guard lock(mutex_);
    return lastTarget_;
}

std::optional<MonotonicTime> PointerHelpCenter::lastTargetDate() const {
    std::lock_guard lock(mutex_);
    return lastTargetDate_;
}

void PointerHelpCenter::reset() {
    std::lock_guard lock(mutex_);
    currentTarget_.reset();
    lastTarget_.reset();
    lastTargetDate_.reset();
}

}  // namespace orvex
