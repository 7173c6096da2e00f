#include "platform/linux/x11/X11Pasteboard.h"

#include <algorithm>

#include "base/Utf8.h"
#include "platform/linux/x11/X11ClipboardOwner.h"

namespace orvex::x11 {
namespace {

std::string utf8OfLatin1(const std::string& latin1) {
    std::string out;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// X names text targets by encoding; messages about the clipboard speak of media types.
std::vector<std::string> mediaTypesOf(const std::vector<std::string>& targets) {
    std::vector<std::string> types;
    const auto add = [&types](std::string type) {
        if (std::find(types.begin(), types.end(), type) == types.end()) {
            types.push_back(std::move(type));
        }
    };
    for (const std::string& target : targets) {
        if (target == "UTF8_STRING" || target == "STRING" || target == "TEXT" ||
            target == "COMPOUND_TEXT") {
            add("text/plain");
        } else if (target.find('/') != std::string::npos) {
            add(target.substr(0, target.find(';')));
        }
    }
    return types;
}

}  // namespace

std::shared_ptr<X11Pasteboard> X11Pasteboard::connect(const char* displayName,
                                                      std::chrono::milliseconds readTimeout) {
    auto owner = X11ClipboardOwner::open(displayName, incrChunkSize);
    if (!owner) {
        return nullptr;
    }
    return std::shared_ptr<X11Pasteboard>(new X11Pasteboard(
        displayName != nullptr ? displayName : "", readTimeout, std::move(owner)));
}

std::shared_ptr<X11Pasteboard> X11Pasteboard::awaitServer(std::string displayName,
                                                          std::chrono::milliseconds readTimeout) {
    return std::shared_ptr<X11Pasteboard>(
        new X11Pasteboard(std::move(displayName), readTimeout, nullptr));
}

X11Pasteboard::X11Pasteboard(std::string displayName, std::chrono::milliseconds readTimeout,
                             std::shared_ptr<X11ClipboardOwner> owner)
    : displayName_(std::move(displayName)), readTimeout_(readTimeout), owner_(std::move(owner)) {}

X11Pasteboard::~X11Pasteboard() = default;

std::shared_ptr<X11ClipboardOwner> X11Pasteboard::session() const {
    std::lock_guard lock(mutex_);
    if (owner_ && owner_->isBroken()) {
        countBefore_ += owner_->changeCount();
        owner_.reset();
    }
    if (!owner_) {
        owner_ = X11ClipboardOwner::open(displayName_.empty() ? nullptr : displayName_.c_str(),
                                         incrChunkSize);
    }
    return owner_;
}

std::optional<std::string> X11Pasteboard::readString() const {
    const auto owner = session();
    if (!owner) {
        return std::nullopt;
    }
    if (auto own = owner->ownText()) {
        return own;
    }
    // Another program's bytes: what it calls UTF-8 is made so before anyone relies on it.
    if (auto utf8 = owner->convert("UTF8_STRING", readTimeout_)) {
        return sanitizedUtf8(utf8->bytes);
    }
    if (auto latin1 = owner->convert("STRING", readTimeout_)) {
        return utf8OfLatin1(latin1->bytes);
    }
    return std::nullopt;
}

void X11Pasteboard::writeString(const std::string& text) {
    const auto owner = session();
    if (!owner) {
        throw PasteboardError("The clipboard cannot be written: no X server answers" +
                              (displayName_.empty() ? "" : " at " + displayName_));
    }
    if (!owner->write(text)) {
        throw PasteboardError("The clipboard cannot be written: the X server did not hand it over");
    }
}

int64_t X11Pasteboard::changeCount() const {
    const auto owner = session();
    std::lock_guard lock(mutex_);
    return countBefore_ + (owner ? owner->changeCount() : 0);
}

std::vector<std::string> X11Pasteboard::availableTypes() const {
    const auto owner = session();
    if (!owner) {
        return {};
    }
    if (owner->ownText()) {
        return mediaTypesOf(owner->targetNames());
    }
    const auto targets = owner->convert("TARGETS", readTimeout_);
    return targets ? mediaTypesOf(owner->atomNames(targets->bytes)) : std::vector<std::string>{};
}

}  // namespace orvex::x11
