#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/SkillManifest.h"

namespace orvex {

class UserDefaults;

// The user default that points the catalogue at another server (a mirror, a company's own),
// and the address used when it is not set.
inline constexpr const char* kSkillCatalogueURLKey = "skillCatalogueURL";
inline constexpr std::string_view kDefaultSkillCatalogueURL = "https://skills.orvex.app";

// The catalogue's base address: the user default when it holds text, else the built-in one.
std::string skillCatalogueBaseURL(const UserDefaults& defaults);

// Where the catalogue serves a skill: base + "/skills/" + id + "/" + version + ".oxskill".
std::string skillDownloadURL(std::string_view baseURL, std::string_view id,
                             std::string_view version);

// The five skills the catalogue offers, with download addresses under `baseURL`.
std::vector<SkillManifest> builtInSkillCatalogue(std::string_view baseURL);

}  // namespace orvex
