#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

class DocumentDecodingError;

// One thing wrong with a document written by hand. An error keeps the document from loading;
// a warning names something that loads but can never work, or works otherwise than meant (a
// launcher time that does not parse, a reference or a button target that does not exist, an
// action kind no plug-in has, two launchers firing on the same keys).
struct DocumentProblem {
    enum class Severity { error, warning };
    Severity severity = Severity::error;
    // Where, in the document's own notation ("shortcuts[3].actions[0].id"); empty for the whole.
    std::string path;
    std::string message;

    bool operator==(const DocumentProblem&) const = default;
};

// Every problem of the document `text`, like a linter: each entity that does not decode is
// reported on its own, and the warnings are looked for once the whole document decodes. Empty
// when the document is sound. An export bundle (a JSON object with "version" or "exportDate")
// is checked as a bundle: every missing or mistyped key and broken entity, then the warnings
// that hold whatever document it is imported into. The earlier application's export property
// list gives a warning for each entry an import leaves out.
//
// `isInstalled`, when given, says whether an application that a context or an application
// launcher names is installed on this machine; each one that is not gets a warning.
using ApplicationInstalled = std::function<bool(const std::string& name)>;
std::vector<DocumentProblem> checkDocument(std::string_view text,
                                           const ApplicationInstalled& isInstalled = {});

// Reports each entity of `document` (its "actions", "shortcuts", "launchers", "contexts",
// "menus" and "palettes") that does not decode on its own, or `whole`, the fault that stopped the
// decoder, when each of them does.
void reportEveryUndecodableEntity(const nlohmann::json& document,
                                  const DocumentDecodingError& whole,
                                  std::vector<DocumentProblem>& problems);

}  // namespace orvex
