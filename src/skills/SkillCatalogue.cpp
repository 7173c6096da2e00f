#include "skills/SkillCatalogue.h"

#include "platform/UserDefaults.h"

namespace orvex {

std::string skillCatalogueBaseURL(const UserDefaults& defaults) {
    auto url = defaults.stringValue(kSkillCatalogueURLKey);
    return url && !url->empty() ? *url : std::string(kDefaultSkillCatalogueURL);
}

std::string skillDownloadURL(std::string_view baseURL, std::string_view id,
                             std::string_view version) {
    // A base written with a closing slash must not give "//skills".
    while (!baseURL.empty() && baseURL.back() == '/') {
        baseURL.remove_suffix(1);
    }
    return std::string(baseURL) + "/skills/" + std::string(id) + "/" + std::string(version) +
           ".oxskill";
}

std::vector<SkillManifest> builtInSkillCatalogue(std::string_view baseURL) {
    struct Entry {
        const char* id;
        const char* name;
        const char* description;
        const char* version;
        const char* author;
        SkillCategory category;
        std::vector<std::string> tags;
        const char* iconName;
        int64_t stars;
        int64_t downloads;
    };
    const Entry entries[] = {
        {"com.orvex.browser-tools",
         "Browser Power Tools",
         "Tab management, bookmark shortcuts, and reader-view automations for Firefox and "
         "Chromium.",
         "1.2.0",
         "Orvex Team",
         SkillCategory::browser,
         {"browser", "tabs", "bookmarks"},
         "web-browser",
         84,
         1200},
        {"com.orvex.build-workflow",
         "Build and Test Workflow",
         "Build, test, and navigate make, CMake and Meson projects faster with keyboard-driven "
         "shortcuts.",
         "2.0.1",
         "Orvex Team",
         SkillCategory::development,
         {"development", "build", "test"},
         "applications-development",
         156,
         3400},
        {"com.orvex.window-manager",
         "Window Manager",
         "Tile, resize, and snap windows with hotkeys — no extra app needed.",
         "1.0.0",
         "Community",
         SkillCategory::windowManagement,
         {"windows", "tiling", "hotkeys"},
         "preferences-system-windows",
         210,
         5600},
        {"com.orvex.ai-toolkit",
         "AI Toolkit",
         "Prompt templates, clipboard-to-LLM pipelines, and transcription shortcuts.",
         "0.9.0",
         "Community",
         SkillCategory::ai,
         {"ai", "prompts", "transcription"},
         "applications-science",
         72,
         890},
        {"com.orvex.media-controls",
         "Media Controls",
         "Advanced playback controls, volume presets, and sound output switching.",
         "1.1.0",
         "Orvex Team",
         SkillCategory::media,
         {"media", "playback", "volume"},
         "multimedia-player",
         45,
         620},
    };
    std::vector<SkillManifest> catalogue;
    for (const Entry& entry : entries) {
        catalogue.push_back(SkillManifest{
            .id = entry.id,
            .name = entry.name,
            .description = entry.description,
            .version = entry.version,
            .author = entry.author,
            .category = entry.category,
            .tags = entry.tags,
            .downloadURL = skillDownloadURL(baseURL, entry.id, entry.version),
            .iconName = entry.iconName,
            .stars = entry.stars,
            .downloads = entry.downloads,
        });
    }
    return catalogue;
}

}  // namespace orvex
