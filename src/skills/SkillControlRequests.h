#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Paths.h"
#include "control/ControlRequestHandler.h"
#include "model/DataStore.h"
#include "model/Skill.h"
#include "model/SkillManifest.h"

namespace orvex {

class OXEngine;
class RunLoop;
class SkillManager;
class UserDefaults;

// The control socket's skill requests. The daemon owns the document, so a skill joins it and
// leaves it here, on the main loop, and the engine saves it like any other edit:
//
//   skill-install {package}    installs the package text; answers "skill" (id, name, version),
//                              "summary" and "runsCode", the actions that run code of the
//                              package's author (name, pluginClass)
//   skill-install {catalogue}  downloads the catalogue's skill with that id and installs it;
//                              answers as above once the download has ended
//   skill-uninstall {id}       removes what the skill's installation added and stops the runs
//                              of its shortcuts; answers "skill" (the id) and "summary"
//   skill-export {names, skill}  answers "package", the text of a skill package of the named
//                              shortcuts (names compared as `orvex run` compares them) described
//                              by the fields of "skill" (id, name, version, author, description);
//                              "missing" lists the names that matched no shortcut
//
// A package travels as its text: the client reads the file with its own rights, and the daemon
// never opens a path it was sent. Nothing in a package runs as it is installed.
//
// Failures answer the manager's own message (SkillError) or the decoder's; the document is then
// unchanged.
//
// Threads: handle() may be called from any thread; it hops to the main loop, where the engine
// lives, and replies from there. The object must outlive the loop's run.
class SkillControlRequests {
  public:
    SkillControlRequests(RunLoop& loop, std::weak_ptr<OXEngine> engine, Paths paths,
                         std::shared_ptr<const UserDefaults> defaults);

    // True for the requests answered here.
    static bool handles(const nlohmann::json& request);
    void handle(const nlohmann::json& request, ControlRequestHandler::Reply reply);

  private:
    void answer(const nlohmann::json& request, const ControlRequestHandler::Reply& reply);
    void installFromCatalogue(const std::string& id, const ControlRequestHandler::Reply& reply);
    SkillManager manager() const;

    RunLoop& loop_;
    std::weak_ptr<OXEngine> engine_;
    Paths paths_;
    std::shared_ptr<const UserDefaults> defaults_;
};

// The same operations on a document held elsewhere (`orvex skill` while no daemon runs), each
// answering as its request does. Install and uninstall change `store` in place and throw what
// the manager throws, with `store` unchanged.
nlohmann::json installSkillIntoStore(const SkillManager& manager, DataStore& store,
                                     std::string_view package);
nlohmann::json uninstallSkillFromStore(const SkillManager& manager, DataStore& store,
                                       const std::string& id);
nlohmann::json exportSkillFromStore(const SkillManager& manager, const DataStore& store,
                                    const nlohmann::json& request);

// What an install answers: the skill's id, name and version, a summary line for people and the
// actions that run code of the package's author.
nlohmann::json installedSkillAnswer(const Skill& skill);

// The catalogue entry with this id, if the catalogue offers one.
std::optional<SkillManifest> catalogueEntry(const SkillManager& manager, const std::string& id);

}  // namespace orvex
