/*
 * Turns the hotkeys of the launchers into look-up tables once, then answers key events from them.
 * rebuild() numbers the hotkey launchers in stored order and files the numbers under single
 * strokes or in trees of strokes, with press and release kept apart. keyDown() tries the trees
 * before the single strokes, and keyUp() gathers the repeats and release hotkeys of the key; both
 * leave the rules for single strokes and releases to HotkeyMatcher. The queries change nothing:
 * the typed buffer comes in as an argument and the answer is a list of steps for the caller.
 */
#include "triggers/HotkeyIndex.h"

#include <algorithm>

#include "platform/KeyEvent.h"

namespace orvex {

size_t HotkeyIndex::StrokeKeyHash::operator()(const StrokeKey& key) const {
    // Key codes are small and the modifiers sit in bits 16 to 20, so a multiplicative mix of the
    // two spreads them well enough for the table.
    const uint64_t mixed =
        static_cast<uint64_t>(key.keycode) * 0x9E3779B97F4A7C15ULL ^ (key.modifiers >> 16);
    // The high bits of the product are the best mixed; folding them down lets them take part even
    // where size_t keeps only the low 32 bits.
    return static_cast<size_t>(mixed ^ (mixed >> 29));
}

HotkeyIndex::StrokeKey HotkeyIndex::keyOf(const HotkeyStroke& stroke) {
    // Masking here lets raw event flags find a stored stroke. It must agree with
    // HotkeyMatcher::sameStroke, or the index and the scan would decide differently.
    return {stroke.keycode, stroke.modifiers & KeyFlags::modifierMask};
}

// With A B at place 0 and A B C at place 1, the node for A gets firstLonger 0, and the node for A
// B gets ending {0} and firstLonger 1. Both nodes carry the longer of the two pauses.
void HotkeyIndex::Trie::insert(const std::vector<HotkeyStroke>& strokes, Place place,
                               double pause) {
    uint32_t node = 0;
    for (const HotkeyStroke& stroke : strokes) {
        // Places arrive in stored order, so the first one to pass a node stays its first.
        if (nodes[node].firstLonger == none) {
            nodes[node].firstLonger = place;
        }
        // The size before the append is the index the new node will get. Children are linked by
        // index because growing the vector moves the nodes.
        auto [child, added] =
            nodes[node].children.try_emplace(keyOf(stroke), static_cast<uint32_t>(nodes.size()));
        if (added) {
            nodes.emplace_back();
        }
        node = child->second;
        nodes[node].pause = std::max(nodes[node].pause, pause);
    }
    nodes[node].ending.push_back(place);
}

// Null means that no sequence in this tree begins with these strokes. The pointer leads into
// `nodes`, so it holds only until the next insert.
const HotkeyIndex::Trie::Node* HotkeyIndex::Trie::find(const std::vector<HotkeyStroke>& buffer,
                                                       const HotkeyStroke* next) const {
    uint32_t node = 0;
    auto step = [&](const HotkeyStroke& stroke) {
        const auto& children = nodes[node].children;
        auto found = children.find(keyOf(stroke));
        if (found == children.end()) {
            return false;
        }
        node = found->second;
        return true;
    };
    for (const HotkeyStroke& stroke : buffer) {
        if (!step(stroke)) {
            return nullptr;
        }
    }
    if (next && !step(*next)) {
        return nullptr;
    }
    return &nodes[node];
}

void HotkeyIndex::rebuild(const std::vector<Launcher>& launchers) {
    *this = HotkeyIndex{};
    std::unordered_map<StrokeKey, bool, StrokeKeyHash> seenFirst;
    std::unordered_map<StrokeKey, bool, StrokeKeyHash> seenPressAlone;
    for (const Launcher& launcher : launchers) {
        const auto* trigger = std::get_if<HotkeyTrigger>(&launcher.trigger);
        if (!trigger) {
            continue;
        }
        // Launchers without a hotkey take no number, so a place is both the rank among hotkey
        // launchers and the index into entries_.
        const auto place = static_cast<Place>(entries_.size());
        entries_.push_back(
            {launcher.id, trigger->holdDuration, trigger->repeatEnabled, trigger->repeatDelay});
        if (trigger->repeatEnabled) {
            // Filed without modifiers, since a repeat ends with its key even if the modifiers were
            // let go first.
            repeatsByKeycode_[trigger->keycode].push_back(launcher.id);
        }
        const auto strokes = trigger->allStrokes();
        if (!strokes.empty() && seenFirst.try_emplace(keyOf(strokes.front()), true).second) {
            const StrokeKey first = keyOf(strokes.front());
            firstStrokes_.push_back({first.keycode, first.modifiers});
        }
        if (trigger->firesOnThePressAlone() &&
            seenPressAlone.try_emplace(keyOf(strokes.front()), true).second) {
            const StrokeKey first = keyOf(strokes.front());
            pressAloneFirstStrokes_.push_back({first.keycode, first.modifiers});
        }
        if (strokes.size() == 1) {
            // keyDown() reads only the press table, so a single stroke that fires on release has
            // no effect until keyUp().
            auto& singles = trigger->releaseOnly ? releaseSingles_ : pressSingles_;
            singles[keyOf(strokes.front())].push_back(place);
        } else if (strokes.size() > 1) {
            (trigger->releaseOnly ? releaseSequences_ : pressSequences_)
                .insert(strokes, place, HotkeyMatcher::sequencePause(*trigger));
        }
    }
}

std::vector<HotkeyStroke> HotkeyIndex::continuations(
    const std::vector<HotkeyStroke>& buffer) const {
    std::vector<HotkeyStroke> strokes;
    // An empty buffer would find the root and return the first stroke of every sequence.
    if (buffer.empty()) {
        return strokes;
    }
    for (const Trie* trie : {&pressSequences_, &releaseSequences_}) {
        if (const Trie::Node* node = trie->find(buffer, nullptr)) {
            for (const auto& [key, child] : node->children) {
                strokes.push_back({key.keycode, key.modifiers});
            }
        }
    }
    std::sort(strokes.begin(), strokes.end(), [](const HotkeyStroke& a, const HotkeyStroke& b) {
        return std::pair(a.keycode, a.modifiers) < std::pair(b.keycode, b.modifiers);
    });
    // A stroke may continue sequences in both trees. unique() drops only neighbours, hence the
    // sort, which also hides the unspecified order of the hash maps.
    strokes.erase(std::unique(strokes.begin(), strokes.end()), strokes.end());
    return strokes;
}

HotkeyDecision HotkeyIndex::keyDown(const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                                    bool isAutorepeat) const {
    const Trie::Node* press = pressSequences_.find(buffer, &stroke);
    const Trie::Node* release = releaseSequences_.find(buffer, &stroke);
    const double pause = std::max(press ? press->pause : 0, release ? release->pause : 0);

    // The first release sequence in stored order that the typed strokes begin or complete takes
    // the key over, as in the scan.
    if (release) {
        const Place firstEnding = release->ending.empty() ? none : release->ending.front();
        // A missing place is `none`, the largest value, so it loses the comparison. With A B C
        // stored before A B, typing A B gives 0 < 1 and waits for C; stored the other way round, A
        // B counts as complete and waits for its release.
        if (release->firstLonger < firstEnding) {
            return {{hotkey::AppendStroke{stroke, pause}}, true};
        }
        if (firstEnding != none) {
            // Nothing fires yet: keyUp() finds the launcher by looking up the full buffer, so the
            // last stroke has to be in it.
            HotkeyDecision decision{{hotkey::ResetSequence{}}, true};
            for (const HotkeyStroke& typed : buffer) {
                decision.steps.emplace_back(hotkey::AppendStroke{typed, pause});
            }
            decision.steps.emplace_back(hotkey::AppendStroke{stroke, pause});
            return decision;
        }
    }
    if (press && !press->ending.empty()) {
        HotkeyDecision decision{{hotkey::ResetSequence{}}, true};
        // All launchers with this same sequence fire, and they do so at once, even if a longer
        // sequence goes on from here.
        for (Place place : press->ending) {
            decision.steps.emplace_back(hotkey::Fire{entries_[place].id});
        }
        return decision;
    }
    if (press && press->firstLonger != none) {
        return {{hotkey::AppendStroke{stroke, pause}}, true};
    }
    if (!buffer.empty()) {
        // The stroke is judged again as if nothing had been typed. The empty buffer limits the
        // recursion to one level, and the reset comes first so that it cannot wipe a stroke the
        // fresh decision appends.
        HotkeyDecision fresh = keyDown({}, stroke, isAutorepeat);
        HotkeyDecision decision{{hotkey::ResetSequence{}}, fresh.swallow};
        decision.steps.insert(decision.steps.end(), fresh.steps.begin(), fresh.steps.end());
        return decision;
    }

    // Only a stroke that begins no sequence gets this far: with A B stored, A is buffered and a
    // single hotkey on A is not considered.
    auto singles = pressSingles_.find(keyOf(stroke));
    if (singles == pressSingles_.end()) {
        // Without candidates the key is not swallowed, but the press is still recorded.
        return HotkeyMatcher::singleStrokeDecision(stroke, {}, isAutorepeat);
    }
    std::vector<HotkeyMatcher::Candidate> candidates;
    candidates.reserve(singles->second.size());
    for (Place place : singles->second) {
        candidates.push_back(entries_[place]);
    }
    return HotkeyMatcher::singleStrokeDecision(stroke, candidates, isAutorepeat);
}

HotkeyDecision HotkeyIndex::keyUp(const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                                  const HotkeyPressState& state) const {
    std::span<const EntityID> repeats;
    if (auto found = repeatsByKeycode_.find(stroke.keycode); found != repeatsByKeycode_.end()) {
        repeats = found->second;
    }

    std::span<const Place> singles;
    if (auto found = releaseSingles_.find(keyOf(stroke)); found != releaseSingles_.end()) {
        singles = found->second;
    }
    std::span<const Place> sequences;
    // The trees hold sequences of two or more strokes, so a shorter buffer cannot complete one.
    if (buffer.size() > 1) {
        if (const Trie::Node* node = releaseSequences_.find(buffer, nullptr)) {
            sequences = node->ending;
        }
    }
    if (singles.empty() && sequences.empty()) {
        // Still needed without release hotkeys: it cancels holds, fires taps set aside for this
        // key and stops repeats.
        return HotkeyMatcher::keyUpDecision(stroke, state, repeats, {});
    }
    // Both lists are in stored order; merging them keeps it.
    std::vector<Place> places;
    places.reserve(singles.size() + sequences.size());
    std::merge(singles.begin(), singles.end(), sequences.begin(), sequences.end(),
               std::back_inserter(places));
    std::vector<EntityID> releases;
    releases.reserve(places.size());
    for (Place place : places) {
        releases.push_back(entries_[place].id);
    }
    return HotkeyMatcher::keyUpDecision(stroke, state, repeats, releases);
}

}  // namespace orvex
