#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "model/DataStore.h"
#include "model/Skill.h"
#include "model/SkillManifest.h"

namespace orvex {

class HttpTransfer;
class RunLoop;

// Installs skill packages into the user's document, remembers what each installation added so
// that it can be taken out again, lists and exports skills and offers the catalogue. Each
// installed skill is a folder named by its id in "Orvex Pro/Skills" holding "skill.json" (the
// skill) and "mapping.json" (what it added); the skill counts as installed while both are there.
// A skill is installed once at a time: a second copy would leave the first one's entities with
// no record to remove them, so installing it again waits for its uninstall.
//
// The manager holds no state of its own beyond where its files are, so copies are
// interchangeable; the caller owns the document and saves it after a change. Operations run on
// the caller's thread. A failed install or uninstall leaves the document as it was.
class SkillManager {
  public:
    SkillManager(Paths paths, const Clock& clock, std::string catalogueBaseURL);

    // "Orvex Pro/Skills" in the application support folder.
    std::filesystem::path skillsDirectory() const;

    // The skills whose "skill.json" decodes, in the order of their folder names. Nothing here
    // fails: a missing directory, an unreadable folder or a file that does not decode is left
    // out.
    std::vector<Skill> loadInstalledSkills() const;

    // Installs a package's entities into `document` under fresh identifiers, with the references
    // among them pointed at the new copies, and records them; the skill's folder keeps the
    // package without its credentials. Throws the decoder's error or SkillError::invalidSkillData
    // for a package that is not a skill, SkillError::referencesOutside for one whose shortcuts
    // use entities it does not carry, SkillError::alreadyInstalled while a skill of that id is
    // installed, SkillError::directoryError when the skill's folder cannot be made, FileError
    // when its files cannot be written and IdentifierSpaceExhausted when a kind has no
    // identifier left.
    Skill installSkill(std::string_view package, DataStore& document) const;
    // The same, reading the package from a ".oxskill" file or a skill folder (readSkillPackage).
    Skill installSkillFrom(const std::filesystem::path& fileOrFolder, DataStore& document) const;

    // True when the skill has a "mapping.json", so that uninstallSkill can take it out.
    bool isInstalled(const std::string& id) const;

    // Removes from `document` every entity the skill's installation added, and its folder.
    // Throws SkillError::skillNotFound when the skill has no "mapping.json".
    void uninstallSkill(const std::string& id, DataStore& document) const;

    // A package of the shortcuts with these ids (in the given order; missing ones are skipped)
    // and the actions, launchers and contexts they use (in document order; references to
    // entities the document lacks are left out), described by
    // `metadata`'s descriptive fields. Throws SkillError::invalidSkillData when the metadata's
    // id could not be installed anywhere.
    std::string exportAsSkill(const std::vector<EntityID>& shortcutIDs, const Skill& metadata,
                              const DataStore& document) const;

    // The built-in catalogue, with download addresses under the catalogue's base address.
    std::vector<SkillManifest> fetchRegistrySkills() const;

    // Lends the caller's current document to `edit`; the caller keeps what `edit` leaves and
    // saves it. An exception from `edit` passes through, the document unchanged.
    using DocumentEditor = std::function<void(const std::function<void(DataStore&)>& edit)>;
    // The installed skill, or the error that stopped the download or the install.
    using InstallEnd =
        std::function<void(std::optional<Skill> installed, std::exception_ptr error)>;

    // Downloads the manifest's package over HTTP(S) and installs it into the document that
    // `editDocument` lends, on the loop. Nothing installs unless the transfer answered 200 with
    // at most kMaxSkillPackageBytes, the body matches the manifest's SHA-256 when it gives one,
    // and the body is a valid package; nothing in it runs. Otherwise `onEnd` gets
    // SkillError::downloadFailed with the manifest's address (or the package's decoding error).
    // A skill of the manifest's id that is installed already is refused before any download.
    // `onEnd` runs once, on the loop; the returned transfer (none when the address is not
    // HTTP(S)) can be cancelled, which ends it as a failed download.
    std::shared_ptr<HttpTransfer> downloadAndInstall(
        RunLoop& loop, const SkillManifest& manifest, DocumentEditor editDocument, InstallEnd onEnd,
        Duration timeout = std::chrono::seconds(60)) const;

  private:
    std::filesystem::path skillFolder(const std::string& id) const;

    Paths paths_;
    const Clock* clock_;
    std::string catalogueBaseURL_;
};

}  // namespace orvex
