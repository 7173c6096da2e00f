#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/DocumentCheck.h"

namespace orvex {

// Whether `file` is to be checked as a skill package rather than as a document or a bundle: a
// ".oxskill" file, a skill folder, or JSON whose top level has a skill's "id" text (documents
// and bundles have none).
bool isSkillPackage(const std::filesystem::path& file, std::string_view text);

// Every problem of a skill package, as checkDocument() finds them in a document: each skill
// member or entity that does not decode, an id that cannot name the skill's folder, and the
// warnings of the entities it would install, whose references must stay within the package.
std::vector<DocumentProblem> checkSkillPackage(std::string_view text);

}  // namespace orvex
