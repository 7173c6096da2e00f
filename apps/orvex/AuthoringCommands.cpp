/*
 * Registers the commands that print and change the document in its readable form, and implements
 * show and apply. Both work on a copy from readDocumentCopy. apply builds an edited store beside
 * that copy, lists the differences, asks unless told not to, and then saves under the revision it
 * read. The option values live in shared pointers held by the callbacks, because these run at
 * parse time, after the registering functions have returned.
 */
#include "AuthoringCommands.h"

#include <unistd.h>

#include <iostream>

#include "DaemonClient.h"
#include "DocumentCopy.h"
#include "authoring/DocumentChanges.h"
#include "authoring/ReadableDocument.h"
#include "authoring/ReadableFormError.h"
#include "base/AtomicFile.h"
#include "control/ExchangeControlRequests.h"

namespace orvex::cli {
namespace {

void addShowCommand(Command& app) {
    auto* command = app.addSubcommand(
        "show",
        "Print the document in its readable form, or the named shortcuts with the "
        "actions, launchers and contexts they use");
    command->footer("Example: orvex show Greeting > greeting.yaml");
    auto names = std::make_shared<std::vector<std::string>>();
    command->addOption("NAME", *names, "Shortcut names (any case)");
    const auto dataHome = addDataHomeOption(*command);
    command->callback([names, dataHome] {
        const DocumentCopy copy = readDocumentCopy("show", *dataHome);
        // With no names the whole document is printed; with names, just the ids that
        // shortcutsNamed found.
        if (names->empty()) {
            std::cout << readableText(copy.store);
            std::exit(kExitDone);
        }
        const NamedShortcuts named = shortcutsNamed(copy.store, *names);
        // Checked before anything is printed, so a misspelt name does not leave half a document in
        // a redirected file. Only the first missing name is reported.
        if (!named.missing.empty()) {
            fail("show", "no shortcut is called '" + named.missing[0].get<std::string>() +
                             "'; `orvex shortcuts` lists them");
        }
        std::cout << readableText(copy.store, named.ids);
        std::exit(kExitDone);
    });
}

void addApplyCommand(Command& app) {
    auto* command = app.addSubcommand(
        "apply",
        "Bring the shortcuts, launchers, actions and contexts written in FILE (the "
        "readable form) into the document: each replaces the one of its name, or is "
        "added; the others stay as they are");
    command->footer("Example: orvex apply ~/dotfiles/orvex.yaml --yes");
    auto file = std::make_shared<std::string>();
    auto yes = std::make_shared<bool>(false);
    command->addOption("FILE", *file, "A file in the readable form (`orvex show` writes one)")
        ->required();
    command->addFlag("--yes,-y", *yes, "Apply without asking");
    const auto dataHome = addDataHomeOption(*command);
    command->callback([file, yes, dataHome] {
        std::string text;
        try {
            // Read before the document is fetched, so an unreadable FILE is reported without
            // needing the document at all.
            text = readFile(*file);
        } catch (const std::exception& error) {
            fail("apply", error.what());
        }
        const DocumentCopy copy = readDocumentCopy("apply", *dataHome);
        DataStore edited;
        try {
            // Works on the copy's store and gives a new one, so copy.store stays as read for the
            // comparison below.
            edited = applyReadableText(text, copy.store);
        } catch (const ReadableFormError& error) {
            // Gives the place as file:line:column, such as orvex.yaml:12:3, the form editors can
            // jump to.
            fail("apply", *file + ":" + std::to_string(error.line()) + ":" +
                              std::to_string(error.column()) + ": " + error.problem() +
                              "; nothing was applied");
        }
        const std::vector<std::string> changes = documentChanges(copy.store, edited);
        // An edit that changes nothing ends here, without a question or a save.
        if (changes.empty()) {
            std::cout << "Nothing to change: the document already holds what " << *file
                      << " says\n";
            std::exit(kExitDone);
        }
        // Listed even with --yes, so the output records what was applied.
        for (const std::string& change : changes) {
            std::cout << "  " << change << "\n";
        }
        if (!*yes) {
            // Without a terminal there is nobody to ask, and piped input must not be taken for an
            // answer. The list of changes has been printed by then, so a run without --yes can
            // serve as a preview.
            if (!::isatty(STDIN_FILENO)) {
                fail("apply", "give --yes to apply without being asked", kExitUsage);
            }
            std::cout << "Apply these changes? [y/N] " << std::flush;
            std::string answer;
            // At end of input the answer stays empty, which counts as no. Anything but the three
            // exact spellings does too, so "Yes" declines.
            std::getline(std::cin, answer);
            if (answer != "y" && answer != "Y" && answer != "yes") {
                std::cout << "Nothing applied\n";
                std::exit(kExitDone);
            }
        }
        // The revision of the copy goes along so that an edit based on an outdated document is
        // refused instead of overwriting what was saved in the meantime, such as while the
        // question stood open.
        if (!saveDocumentCopy("apply", *dataHome, copy.revision, edited)) {
            fail("apply",
                 "the document changed while this command read it; nothing was "
                 "applied: run it again");
        }
        std::cout << "Applied " << changes.size()
                  << (changes.size() == 1 ? " change\n" : " changes\n");
        std::exit(kExitDone);
    });
}

}  // namespace

void addAuthoringCommands(Command& app) {
    addShowCommand(app);
    addApplyCommand(app);
    addEditCommand(app);
    addKeysCommand(app);
}

}  // namespace orvex::cli
