/*
 * Builds a small skill in memory in which one shortcut refers to every other entity, so
 * installing, exporting and removing it touches each kind at once. Nothing is read from or written
 * to disk.
 */
#pragma once

#include <string>
#include <vector>

#include "model/Skill.h"

namespace orvex::testing {

// A skill of two actions (1 and 2), a launcher (3), a context (4) and a shortcut (5) that uses
// them all.
inline Skill sampleSkill(std::string id = "com.example.tools") {
    Skill skill{.id = std::move(id),
                .name = "Tools",
                .description = "Useful things",
                .version = "1.0.0",
                .author = "Example",
                .category = SkillCategory::productivity,
                .tags = {"tools"}};
    // Identifiers do not repeat even across kinds, so a reference looked up among the wrong kind
    // finds nothing.
    skill.actions = {Action{.id = 1, .name = "Wait", .pluginClass = "PauseShortcut"},
                     Action{.id = 2, .name = "Beep", .pluginClass = "SoundShortcut"}};
    Launcher launcher;
    launcher.id = 3;
    launcher.name = "Key";
    skill.launchers = {launcher};
    skill.contexts = {Context{.id = 4, .name = "Always"}};
    Shortcut shortcut{.id = 5, .name = "Wait and beep"};
    // The order counts: installation numbers the actions in sequence, and tests expect the
    // references to follow.
    shortcut.actions = {ActionReference{.id = 1}, ActionReference{.id = 2}};
    shortcut.launchers = {LauncherReference{.id = 3}};
    shortcut.contexts = {ContextReference{.id = 4}};
    skill.shortcuts = {shortcut};
    return skill;
}

}  // namespace orvex::testing
