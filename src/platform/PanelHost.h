#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventChannel.h"
#include "platform/Geometry.h"

namespace orvex {

using PanelId = uint64_t;

enum class PanelLevel {
    normal,    // with ordinary windows
    floating,  // above ordinary windows (palettes)
    overlay,   // above everything, menus included (guide overlays)
};

struct PanelOptions {
    std::string title{};
    // The content area in global coordinates; decorations are the system's business.
    Rect frame{};
    PanelLevel level = PanelLevel::floating;
    bool hasTitleBar = true;
    bool hasCloseButton = true;
    // Clicking the panel does not take the keyboard focus from the front application.
    bool nonActivating = true;
    bool hidesWhenApplicationDeactivates = false;
    // Shown on every virtual desktop and over full-screen applications.
    bool visibleOnAllSpaces = true;
    // 1 opaque, 0 invisible; a transparent background shows only the buttons.
    double alpha = 1.0;
    bool transparentBackground = false;
    bool ignoresMouseEvents = false;
    bool operator==(const PanelOptions&) const = default;
};

struct PanelButton {
    // What a click reports, with the tag; unique within the panel.
    std::string identifier{};
    std::string title{};
    std::string toolTip{};
    // Relative to the top-left corner of the panel's content, y growing downward.
    Rect frame{};
    int64_t tag = 0;
    double fontSize = 13;
    bool operator==(const PanelButton&) const = default;
};

struct PanelContent {
    Size size{};
    std::vector<PanelButton> buttons{};
    bool operator==(const PanelContent&) const = default;
};

struct PanelButtonClick {
    PanelId panel = 0;
    std::string identifier{};
    int64_t tag = 0;
    bool operator==(const PanelButtonClick&) const = default;
};

// Small floating windows of buttons owned by this process. Main thread only; clicks and
// user-closes arrive on the main loop. Operations on an unknown or closed panel do nothing.
class PanelHost {
  public:
    virtual ~PanelHost() = default;

    // Creates the panel hidden.
    virtual PanelId createPanel(const PanelOptions& options) = 0;
    // Replaces the buttons and resizes the panel to the content's size, keeping its top-left
    // corner.
    virtual void setContent(PanelId panel, const PanelContent& content) = 0;
    virtual void setFrame(PanelId panel, const Rect& frame) = 0;
    virtual std::optional<Rect> frame(PanelId panel) const = 0;
    // Brings the panel to the front whichever application is active.
    virtual void show(PanelId panel) = 0;
    // Takes the panel off screen; it keeps its content and frame for the next show.
    virtual void hide(PanelId panel) = 0;
    virtual bool isVisible(PanelId panel) const = 0;
    // Destroys the panel.
    virtual void close(PanelId panel) = 0;

    // The displays, the main one first.
    virtual std::vector<ScreenInfo> screens() const = 0;

    EventChannel<PanelButtonClick> onButtonClicked;
    // The user closed the panel with its close button; it is hidden, not destroyed.
    EventChannel<PanelId> onPanelClosedByUser;
};

}  // namespace orvex
