#pragma once

#include <span>
#include <vector>

#include "engine/DocumentCheck.h"
#include "model/Action.h"
#include "model/Context.h"
#include "model/Launcher.h"
#include "model/OXMenu.h"
#include "model/Palette.h"
#include "model/Shortcut.h"

namespace orvex {

// The entities of a document, an export bundle or a skill package, as the warnings read them.
struct CheckedEntities {
    std::span<const Action> actions{};
    std::span<const Shortcut> shortcuts{};
    std::span<const Launcher> launchers{};
    std::span<const Context> contexts{};
    std::span<const OXMenu> menus{};
    std::span<const Palette> palettes{};
};

// Whether a reference that names no entity among the checked ones is a fault. A bundle's may
// point into the document it is imported into; a document's and a skill package's may not.
enum class ReferenceScope { withinEntities, mayPointOutside };

// Adds a warning for everything in `entities` that loads but can never work: an action kind no
// plug-in has, a launcher time that is not H:MM within a day, a weekly or monthly date without
// days, a trigger type the engine does not run on this system, a hotkey that another launcher
// fires on as well (with the contexts where both fire), and, when references must resolve, a
// reference or a palette or menu button whose target does not exist. Each identifier set is built
// once, so that the check stays linear in the size of the document.
void warnAboutEntities(const CheckedEntities& entities, ReferenceScope scope,
                       std::vector<DocumentProblem>& problems);

}  // namespace orvex
