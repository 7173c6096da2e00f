/*
 * Recognises skill packages and collects their problems in one list. The check goes from size to
 * decoding, then to the id and the entities. Failing either of the first two ends it, since the
 * later steps need a decoded skill.
 */
#include "skills/SkillPackageCheck.h"

#include <nlohmann/json.hpp>

#include "base/JsonInput.h"
#include "engine/DocumentWarnings.h"
#include "model/DocumentCodec.h"
#include "skills/SkillPackage.h"

namespace orvex {

bool isSkillPackage(const std::filesystem::path& file, std::string_view text) {
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as no folder instead of
    // throwing, and the text decides.
    if (file.extension() == ".oxskill" || std::filesystem::is_directory(file, error)) {
        return true;
    }
    const nlohmann::json json = parseOutsideJson(text);
    return json.is_object() && json.contains("id") && json["id"].is_string() &&
           !json.contains("exportDate");
}

std::vector<DocumentProblem> checkSkillPackage(std::string_view text) {
    using Severity = DocumentProblem::Severity;
    std::vector<DocumentProblem> problems;
    // Checked before decoding, so oversized text is never parsed; exactly 8 MiB (8 << 20 bytes)
    // still passes.
    if (text.size() > kMaxSkillPackageBytes) {
        problems.push_back({Severity::error, "",
                            "the package is larger than the " +
                                std::to_string(kMaxSkillPackageBytes >> 20) +
                                " MiB a skill may have"});
        return problems;
    }
    Skill skill;
    try {
        skill = decodeJsonText<Skill>(text);
    } catch (const DocumentDecodingError& whole) {
        // The failed decoding leaves no usable skill, so the report works from the text parsed
        // again as plain JSON.
        reportEveryUndecodableEntity(parseOutsideJson(text), whole, problems);
        return problems;
    }
    // A bad id does not return early: the entities' warnings still follow it in the list.
    if (!isValidSkillID(skill.id)) {
        problems.push_back({Severity::error, "id",
                            "the id \"" + skill.id +
                                "\" cannot name the skill's folder: use 1 to 200 letters, digits, "
                                "'.', '-' and '_', not starting with '.'"});
    }
    warnAboutEntities({.actions = skill.actions,
                       .shortcuts = skill.shortcuts,
                       .launchers = skill.launchers,
                       .contexts = skill.contexts},
                      ReferenceScope::withinEntities, problems);
    return problems;
}

}  // namespace orvex
