// `orvex edit [NAME]`: the document, or one shortcut with what it uses, in the user's editor,
// checked when saved and applied as one edit, as `crontab -e` does with a crontab.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "AuthoringCommands.h"
#include "DaemonClient.h"
#include "DocumentCopy.h"
#include "authoring/DocumentChanges.h"
#include "authoring/ReadableDocument.h"
#include "authoring/ReadableFormError.h"
#include "base/AtomicFile.h"
#include "control/ExchangeControlRequests.h"
#include "engine/DocumentCheck.h"
#include "model/DocumentCodec.h"

namespace orvex::cli {
namespace {

// The text being edited: a private file that outlives a failed edit, so no typing is lost.
class EditFile {
  public:
    // Uses the first folder that is set and not empty: with XDG_RUNTIME_DIR empty and
    // TMPDIR=/var/tmp, the file is made in /var/tmp.
    explicit EditFile(const std::string& text) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* temporary = std::getenv("TMPDIR");
        const std::filesystem::path folder = runtime && *runtime       ? runtime
                                             : temporary && *temporary ? temporary
                                                                       : "/tmp";
        std::string pattern = (folder / "orvex-edit-XXXXXX.yaml").string();
        // The 5 is the length of ".yaml", which has to stay in step with the pattern. mkstemps
        // creates the file and writes the chosen name over the X's, so the pattern holds the real
        // path afterwards.
        const int descriptor = ::mkstemps(pattern.data(), 5);
        if (descriptor < 0) {
            fail("edit", "cannot make a file to edit in " + folder.string());
        }
        ::close(descriptor);
        path_ = pattern;
        writeFileAtomically(path_, text);
    }
    const std::filesystem::path& path() const { return path_; }
    // Removal is an explicit call and not a destructor's work, so that giveUp can leave the text
    // behind. An error is ignored, as the command's outcome is settled by then.
    void remove() const {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    [[noreturn]] void giveUp(const std::string& why) const {
        fail("edit", why + "; nothing was applied (your text is kept in " + path_.string() + ")");
    }

  private:
    std::filesystem::path path_;
};

// VISUAL wins over EDITOR, and an empty variable counts as unset.
std::string editorCommand() {
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            return value;
        }
    }
    return "vi";
}

// Runs the editor on the file as shells do ("$EDITOR" may hold options), on this terminal.
int runEditor(const std::filesystem::path& file) {
    // The shell splits the editor's options but receives the path as $1: EDITOR="nano -w" runs
    // nano -w "$1", and a path with spaces stays one argument. The second "sh" below fills $0.
    const std::string command = editorCommand() + " \"$1\"";
    const pid_t child = ::fork();
    // execl returns only when it fails. The child then leaves with _exit, which does not flush its
    // copy of the parent's output buffers; 127 is also the shell's status for a command it cannot
    // find.
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) < 0) {
        return -1;
    }
    // A child ended by a signal has no exit status, so it gives -1, as a failed fork or wait does.
    // The caller treats anything but 0 as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool yes(const std::string& question, bool byDefault) {
    std::cout << question << (byDefault ? " [Y/n] " : " [y/N] ") << std::flush;
    std::string answer;
    // End of input means no whatever the default, so a closed standard input cannot keep the "Edit
    // again?" loop going. The newline stands in for the Enter that was not typed.
    if (!std::getline(std::cin, answer)) {
        std::cout << "\n";
        return false;
    }
    if (answer.empty()) {
        return byDefault;
    }
    return answer == "y" || answer == "Y" || answer == "yes";
}

// The store is absent only when the text could not be read, and hasErrors is then true. It can
// also be present along with errors, so callers test hasErrors before using it.
struct Reading {
    std::optional<DataStore> edited;
    bool hasErrors = false;
};

// Reads the text onto `base`, printing each problem and warning with its place.
Reading readEdit(const std::string& text, const DataStore& base, bool oneShortcut,
                 const std::filesystem::path& file) {
    Reading reading;
    try {
        // Either way the result is a whole document; for one shortcut, the base supplies what the
        // text does not show.
        reading.edited =
            oneShortcut ? applyReadableText(text, base) : readReadableDocument(text, base);
    } catch (const ReadableFormError& error) {
        std::cerr << file.string() << ":" << error.line() << ":" << error.column()
                  << ": error: " << error.problem() << "\n";
        reading.hasErrors = true;
        return reading;
    }
    // The checker sees the store encoded as JSON, so its paths are mapped back to lines and
    // columns of the text the user typed.
    for (const DocumentProblem& problem : checkDocument(encodeJsonText(*reading.edited))) {
        const TextPlace place = placeOfPath(text, *reading.edited, problem.path);
        // Skipping comes before hasErrors is set, so an error elsewhere in the document does not
        // block the edit of one shortcut. When the whole document is edited, such a problem is
        // printed without a line number.
        if (place.line == 0 && oneShortcut) {
            continue;  // about an entity this text does not show
        }
        const bool error = problem.severity == DocumentProblem::Severity::error;
        // Warnings are printed but do not hold up the save.
        reading.hasErrors = reading.hasErrors || error;
        std::cerr << file.string();
        if (place.line > 0) {
            std::cerr << ":" << place.line << ":" << place.column;
        }
        std::cerr << (error ? ": error: " : ": warning: ") << problem.message << "\n";
    }
    return reading;
}

}  // namespace

// The callback works in two loops. The first reopens the editor until the text reads without
// errors; the second saves, and after each conflict reads the text again onto the newer document.
// Leaving either one early keeps the file and applies nothing.
void addEditCommand(Command& app) {
    auto* command = app.addSubcommand(
        "edit",
        "Edit the document, or one shortcut with what it uses, in $VISUAL or $EDITOR; "
        "it is checked when you save and applied as one edit");
    command->footer("Example: EDITOR=nano orvex edit Greeting");
    auto name = std::make_shared<std::string>();
    command->addOption("NAME", *name, "A shortcut's name (any case)");
    const auto dataHome = addDataHomeOption(*command);
    command->callback([name, dataHome] {
        const bool oneShortcut = !name->empty();
        DocumentCopy copy = readDocumentCopy("edit", *dataHome);
        std::string original;
        if (oneShortcut) {
            const NamedShortcuts named = shortcutsNamed(copy.store, nlohmann::json::array({*name}));
            // Looked up before the file is made, so a mistyped name leaves nothing behind.
            if (!named.missing.empty()) {
                fail("edit", "no shortcut is called '" + *name + "'; `orvex shortcuts` lists them");
            }
            original = readableText(copy.store, named.ids);
        } else {
            original = readableText(copy.store);
        }
        const EditFile file(original);
        std::string text;
        DataStore edited;
        while (true) {
            if (const int status = runEditor(file.path()); status != 0) {
                file.giveUp("the editor (" + editorCommand() + ") ended with status " +
                            std::to_string(status));
            }
            text = readFile(file.path());
            // Compared with the first text on every round, so undoing a faulty edit also ends here
            // as no change.
            if (text == original) {
                file.remove();
                std::cout << "No changes\n";
                std::exit(kExitDone);
            }
            const Reading reading = readEdit(text, copy.store, oneShortcut, file.path());
            if (!reading.hasErrors) {
                edited = *reading.edited;
                break;
            }
            if (!yes("Edit again?", true)) {
                file.giveUp("the text has errors");
            }
        }
        DataStore base = copy.store;
        std::string revision = copy.revision;
        // Suppose the copy was read at revision A and the document is now at B. The changes from A
        // to B are shown, the text is read onto B and the save is tried with B. Another change to
        // C then lists only what differs between B and C.
        while (!saveDocumentCopy("edit", *dataHome, revision, edited)) {
            const DocumentCopy current = readDocumentCopy("edit", *dataHome);
            std::cout << "The document changed while you edited it:\n";
            for (const std::string& change : documentChanges(base, current.store)) {
                std::cout << "  " << change << "\n";
            }
            // Enter alone means no here, because going on may override what someone else has just
            // changed.
            if (!yes(oneShortcut ? "Apply your edit to the changed document?"
                                 : "Apply your edit over these changes?",
                     false)) {
                file.giveUp("the document changed meanwhile");
            }
            // The earlier result was built on the old store, and saving it would bring back that
            // store's other content as well.
            const Reading reading = readEdit(text, current.store, oneShortcut, file.path());
            if (reading.hasErrors) {
                file.giveUp("the text does not fit the changed document");
            }
            edited = *reading.edited;
            base = current.store;
            revision = current.revision;
        }
        // The base is the store this edit was last read onto, so the list leaves out changes made
        // by others.
        const std::vector<std::string> changes = documentChanges(base, edited);
        for (const std::string& change : changes) {
            std::cout << "  " << change << "\n";
        }
        std::cout << "Applied " << changes.size()
                  << (changes.size() == 1 ? " change\n" : " changes\n");
        // Reached only after the save succeeded; until then the file is the user's copy of the
        // typed text.
        file.remove();
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
