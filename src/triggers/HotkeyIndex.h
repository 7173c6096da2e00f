#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/HotkeyStroke.h"
#include "model/Launcher.h"
#include "triggers/HotkeyDecision.h"
#include "triggers/HotkeyMatcher.h"
#include "triggers/HotkeyPressState.h"

namespace orvex {

// The hotkey launchers of one document, arranged so that a key event finds its launchers by hash
// look-ups instead of a scan: single strokes by stroke, sequences in a tree of strokes, repeats by
// key code. Its decisions are exactly those of HotkeyMatcher over the same launchers, and a key
// that matches nothing (nearly every key a user types) costs a few look-ups whatever the size of
// the document. The engine rebuilds it whenever it publishes a new document.
//
// Built and read on the main thread; a built index is immutable, so reading it from another
// thread is safe as long as nobody rebuilds it meanwhile.
class HotkeyIndex {
  public:
    HotkeyIndex() = default;
    explicit HotkeyIndex(const std::vector<Launcher>& launchers) { rebuild(launchers); }

    void rebuild(const std::vector<Launcher>& launchers);
    // The number of hotkey launchers indexed.
    size_t size() const { return entries_.size(); }

    // The first stroke of every hotkey launcher, each once (modifiers reduced to
    // KeyFlags::modifierMask), in stored order of their first launcher.
    const std::vector<HotkeyStroke>& firstStrokes() const { return firstStrokes_; }
    // The same, for the launchers the press of their first stroke fires alone (no hold, no
    // release, no later strokes): all a keyboard that reports presses alone can fire.
    const std::vector<HotkeyStroke>& pressAloneFirstStrokes() const {
        return pressAloneFirstStrokes_;
    }
    // The strokes that take the typed `buffer` further along some sequence, sorted; none for an
    // empty buffer.
    std::vector<HotkeyStroke> continuations(const std::vector<HotkeyStroke>& buffer) const;

    HotkeyDecision keyDown(const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                           bool isAutorepeat = false) const;
    HotkeyDecision keyUp(const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                         const HotkeyPressState& state) const;

  private:
    // A launcher's place among the hotkey launchers; places keep the stored order, so sorting
    // by place restores it.
    using Place = uint32_t;
    static constexpr Place none = std::numeric_limits<Place>::max();

    // A stroke with only the bits that take part in equality.
    struct StrokeKey {
        int64_t keycode = 0;
        uint64_t modifiers = 0;
        bool operator==(const StrokeKey&) const = default;
    };
    struct StrokeKeyHash {
        size_t operator()(const StrokeKey& key) const;
    };
    static StrokeKey keyOf(const HotkeyStroke& stroke);

    // Sequences of two or more strokes, one node per typed prefix.
    struct Trie {
        struct Node {
            std::unordered_map<StrokeKey, uint32_t, StrokeKeyHash> children;
            // Launchers whose strokes end at this node, in stored order.
            std::vector<Place> ending;
            // The first launcher, in stored order, whose strokes go on past this node.
            Place firstLonger = none;
            // The longest pause between strokes among the launchers that reach this node.
            double pause = 0;
        };
        std::vector<Node> nodes{Node{}};

        void insert(const std::vector<HotkeyStroke>& strokes, Place place, double pause);
        // The node of the typed strokes: the buffer followed, when given, by one more stroke.
        const Node* find(const std::vector<HotkeyStroke>& buffer, const HotkeyStroke* next) const;
    };

    using PlaceMap = std::unordered_map<StrokeKey, std::vector<Place>, StrokeKeyHash>;

    std::vector<HotkeyMatcher::Candidate> entries_;
    std::vector<HotkeyStroke> firstStrokes_;
    std::vector<HotkeyStroke> pressAloneFirstStrokes_;
    Trie pressSequences_;
    Trie releaseSequences_;
    PlaceMap pressSingles_;
    PlaceMap releaseSingles_;
    std::unordered_map<int64_t, std::vector<EntityID>> repeatsByKeycode_;
};

}  // namespace orvex
