// The skill package reader: any bytes either become a skill that installs into a document and
// comes out again whole, or are refused with the decoder's error or SkillError. Nothing is
// written: the install is the document half, as the manager merges it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/DocumentCodec.h"
#include "persistence/ImportExport.h"
#include "skills/SkillError.h"
#include "skills/SkillPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Skill skill = decodeSkillPackage(text);
        if (!isValidSkillID(skill.id) || skill.id.find('/') != std::string::npos) {
            std::abort();
        }
        const std::string written = encodeJsonText(skill);
        if (encodeJsonText(decodeSkillPackage(written)) != written) {
            std::abort();
        }
        DataStore store;
        store.actions.push_back(Action{.id = 1, .name = "Stored"});
        store.nextIDs.actions = 2;
        const ImportReport report = ImportExport::merge(ExportBundle{.actions = skill.actions,
                                                                     .shortcuts = skill.shortcuts,
                                                                     .launchers = skill.launchers,
                                                                     .contexts = skill.contexts},
                                                        store);
        if (store.actions.size() != skill.actions.size() + 1 ||
            report.shortcutsImported != static_cast<int64_t>(skill.shortcuts.size())) {
            std::abort();
        }
    } catch (const DocumentDecodingError&) {
    } catch (const SkillError&) {
    } catch (const IdentifierSpaceExhausted&) {
    }
    return 0;
}
