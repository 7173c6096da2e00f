#include "skills/SkillManager.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "base/AtomicFile.h"
#include "base/UntrustedFile.h"
#include "model/DocumentCodec.h"
#include "model/InstalledSkillRecord.h"
#include "persistence/ImportExport.h"
#include "plugins/CredentialFields.h"
#include "secrets/SecretMarker.h"
#include "skills/SkillCatalogue.h"
#include "skills/SkillError.h"
#include "skills/SkillPackage.h"

namespace orvex {
namespace {

constexpr const char* kMappingFileName = "mapping.json";

// The identifiers of the entities appended to `after` beyond the first `sizeBefore`.
template <class Entity>
std::vector<EntityID> appendedIDs(const std::vector<Entity>& after, size_t sizeBefore) {
    std::vector<EntityID> ids;
    for (size_t index = sizeBefore; index < after.size(); ++index) {
        ids.push_back(after[index].id);
    }
    return ids;
}

template <class Entity>
void removeListed(std::vector<Entity>& entities, const std::vector<EntityID>& listed) {
    const std::unordered_set<EntityID> remove(listed.begin(), listed.end());
    std::erase_if(entities, [&](const Entity& entity) { return remove.contains(entity.id); });
}

// The entities of `stored` whose identifiers are in `wanted`, in document order, one per id.
template <class Entity>
std::vector<Entity> entitiesWithIDs(const std::vector<Entity>& stored, std::set<EntityID> wanted) {
    std::vector<Entity> found;
    for (const Entity& entity : stored) {
        if (wanted.erase(entity.id) > 0) {
            found.push_back(entity);
        }
    }
    return found;
}

// The skill as its folder keeps it: without the credentials its actions carried, which go to the
// secret store with the document's copies of those actions, leaving markers there. A marker
// names no secret and stays.
Skill withoutCredentials(Skill skill) {
    for (Action& action : skill.actions) {
        const CredentialField* field = credentialFieldOf(action.pluginClass);
        if (field == nullptr) {
            continue;
        }
        const auto found = action.params.find(std::string(field->parameter));
        if (found == action.params.end()) {
            continue;
        }
        if (const std::string* text = found->second.stringValue();
            text == nullptr || !SecretMarker::isMarker(*text)) {
            action.params.erase(found);
        }
    }
    return skill;
}

void createSkillFolder(const std::filesystem::path& folder) {
    try {
        createDirectories(folder);
    } catch (const std::exception& error) {
        throw SkillError::directoryError(error.what());
    }
}

}  // namespace

SkillManager::SkillManager(Paths paths, const Clock& clock, std::string catalogueBaseURL)
    : paths_(std::move(paths)), clock_(&clock), catalogueBaseURL_(std::move(catalogueBaseURL)) {}

std::filesystem::path SkillManager::skillsDirectory() const {
    return paths_.skillsAndManualsFolder() / "Skills";
}

std::filesystem::path SkillManager::skillFolder(const std::string& id) const {
    return skillsDirectory() / id;
}

std::vector<Skill> SkillManager::loadInstalledSkills() const {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(skillsDirectory(), error), end;
         !error && entry != end; entry.increment(error)) {
        // A folder being removed is renamed to a hidden name first; links are not ours.
        if (entry->is_directory(error) && !entry->is_symlink(error) &&
            isValidSkillID(entry->path().filename().string())) {
            folders.push_back(entry->path());
        }
    }
    std::sort(folders.begin(), folders.end());
    std::vector<Skill> skills;
    for (const auto& folder : folders) {
        try {
            skills.push_back(decodeJsonText<Skill>(
                readUntrustedFile(folder / kSkillPackageFileName, kMaxSkillPackageBytes)));
        } catch (const std::exception&) {
            // A folder without a readable skill is not listed.
        }
    }
    return skills;
}

Skill SkillManager::installSkill(std::string_view package, DataStore& document) const {
    Skill skill = decodeSkillPackage(package);
    if (isInstalled(skill.id)) {
        throw SkillError::alreadyInstalled(skill.id);
    }
    skill.installDate = clock_->wallNow();

    // The merge works on a copy that replaces the document only once the files that make the
    // installation removable are written: a document holding entities that no record lists
    // could never be cleaned up.
    DataStore installed = document;
    ImportExport::merge(ExportBundle{.actions = skill.actions,
                                     .shortcuts = skill.shortcuts,
                                     .launchers = skill.launchers,
                                     .contexts = skill.contexts},
                        installed);
    const InstalledSkillRecord record{
        .skillID = skill.id,
        .shortcutIDs = appendedIDs(installed.shortcuts, document.shortcuts.size()),
        .actionIDs = appendedIDs(installed.actions, document.actions.size()),
        .launcherIDs = appendedIDs(installed.launchers, document.launchers.size()),
        .contextIDs = appendedIDs(installed.contexts, document.contexts.size()),
    };

    createSkillFolder(skillsDirectory());
    const std::filesystem::path folder = skillFolder(skill.id);
    std::error_code error;
    const bool firstInstallation = !std::filesystem::exists(folder, error);
    createSkillFolder(folder);
    // The record goes last: a folder without one does not count as installed.
    try {
        writeFileAtomically(folder / kSkillPackageFileName,
                            encodeJsonText(withoutCredentials(skill)));
        writeFileAtomically(folder / kMappingFileName, encodeJsonText(record));
    } catch (...) {
        // A first installation that failed half way must not be listed as installed.
        if (firstInstallation) {
            std::filesystem::remove_all(folder, error);
        }
        throw;
    }
    document = std::move(installed);
    return skill;
}

Skill SkillManager::installSkillFrom(const std::filesystem::path& fileOrFolder,
                                     DataStore& document) const {
    return installSkill(readSkillPackage(fileOrFolder), document);
}

bool SkillManager::isInstalled(const std::string& id) const {
    // An id that cannot name a skill folder was never installed, and must not reach a path.
    std::error_code error;
    return isValidSkillID(id) && std::filesystem::exists(std::filesystem::symlink_status(
                                     skillFolder(id) / kMappingFileName, error));
}

void SkillManager::uninstallSkill(const std::string& id, DataStore& document) const {
    if (!isInstalled(id)) {
        throw SkillError::skillNotFound(id);
    }
    const std::filesystem::path folder = skillFolder(id);
    const std::filesystem::path mapping = folder / kMappingFileName;
    std::error_code error;
    const auto record =
        decodeJsonText<InstalledSkillRecord>(readUntrustedFile(mapping, kMaxSkillPackageBytes));

    DataStore remaining = document;
    removeListed(remaining.shortcuts, record.shortcutIDs);
    removeListed(remaining.actions, record.actionIDs);
    removeListed(remaining.launchers, record.launcherIDs);
    removeListed(remaining.contexts, record.contextIDs);

    // Renaming the folder aside is the one step that takes the skill out; only then does the
    // document change. What was renamed aside is hidden from the list, so a failure to delete it
    // is left for the next uninstall of this id rather than reported as a failed uninstall.
    const std::filesystem::path removing = skillsDirectory() / ("." + id + ".removing");
    std::filesystem::remove_all(removing, error);
    std::filesystem::rename(folder, removing);
    document = std::move(remaining);
    std::filesystem::remove_all(removing, error);
}

std::string SkillManager::exportAsSkill(const std::vector<EntityID>& shortcutIDs,
                                        const Skill& metadata, const DataStore& document) const {
    if (!isValidSkillID(metadata.id)) {
        throw SkillError::invalidSkillData();
    }
    Skill skill{.id = metadata.id,
                .name = metadata.name,
                .description = metadata.description,
                .version = metadata.version,
                .author = metadata.author,
                .authorURL = metadata.authorURL,
                .category = metadata.category,
                .tags = metadata.tags,
                .iconName = metadata.iconName,
                .minOrvexVersion = metadata.minOrvexVersion,
                .readme = metadata.readme};
    std::set<EntityID> actions, launchers, contexts;
    for (const EntityID id : shortcutIDs) {
        const Shortcut* shortcut = document.shortcut(id);
        if (shortcut == nullptr) {
            continue;
        }
        skill.shortcuts.push_back(*shortcut);
        for (const auto& reference : shortcut->actions) {
            actions.insert(reference.id);
        }
        for (const auto& reference : shortcut->launchers) {
            launchers.insert(reference.id);
        }
        for (const auto& reference : shortcut->contexts) {
            contexts.insert(reference.id);
        }
    }
    skill.actions = entitiesWithIDs(document.actions, actions);
    skill.launchers = entitiesWithIDs(document.launchers, launchers);
    skill.contexts = entitiesWithIDs(document.contexts, contexts);
    // A reference to an entity the document no longer holds refers to nothing; a package keeps
    // only references to what it carries, or it could not be installed.
    dropOutsideReferences(skill);
    return encodeJsonText(skill);
}

std::vector<SkillManifest> SkillManager::fetchRegistrySkills() const {
    return builtInSkillCatalogue(catalogueBaseURL_);
}

}  // namespace orvex
