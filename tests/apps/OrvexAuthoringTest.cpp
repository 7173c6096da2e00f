// `orvex show`, `apply` and `edit` on a real document file, with and without a running orvexd,
// `edit` driven by a scripted $EDITOR (a real child process).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/AtomicFile.h"
#include "support/OrvexCommand.h"

namespace orvex {
namespace {

using testing::CommandResult;
using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

// The modifiers 786432 are 0x40000 + 0x80000, Control and Option, and with key code 5 the commands
// print the chord as Ctrl+Alt+G. The edit scripts search for exactly that text, so changing the
// chord here means changing them too.
constexpr const char* kDocument = R"({
  "actions": [{"id": 1, "name": "Type hello", "pluginClass": "KeyboardShortcut",
               "params": {"actionType": 1, "text": "hello"}}],
  "shortcuts": [{"id": 1, "name": "Greeting", "actions": [{"id": 1}],
                 "launchers": [{"id": 1, "isEnabled": true}]}],
  "launchers": [{"id": 1, "name": "Greeting keys",
                 "trigger": {"type": "hotkey", "keycode": 5, "modifiers": 786432}}],
  "nextIDs": {"actions": 2, "shortcuts": 2, "launchers": 2}
})";

// A sequence that opens an application, written as a user would.
constexpr const char* kEditorShortcut = R"(shortcuts:
  - name: Editor
    launchers: [Editor keys]
    steps: [Open gedit]
launchers:
  - name: Editor keys
    keys: Super+Space then M
actions:
  - name: Open gedit
    kind: ApplicationShortcut
    parameters: {action: launch, name: gedit}
)";

// The parameter says whether an orvexd serves the document during the test. Every test runs both
// ways with the same expectations, so a command must behave alike whether it works through the
// daemon or on the file.
class OrvexAuthoringTest : public ::testing::TestWithParam<bool> {
  protected:
    // The document is written before the daemon starts, so that the daemon finds it when it loads.
    void SetUp() override {
        std::filesystem::create_directories(documentFile().parent_path());
        std::filesystem::create_directories(home_ / "run");
        writeFileAtomically(documentFile(), kDocument);
        writeFileAtomically(home_ / "editor.yaml", kEditorShortcut);
        if (GetParam()) {
            daemon_.emplace(ORVEXD_PATH, std::vector<std::string>{"--platform", "fake"},
                            environmentFor(home_));
            // Without this wait a test's first command could run before the daemon is serving, and
            // would then not test the daemon case.
            ASSERT_TRUE(daemon_->waitForStderrContaining("[Activity] Engine: Started"));
        }
    }
    // Also checks that the daemon, after whatever the test did to it, still ends with status 0 on
    // SIGTERM.
    void TearDown() override {
        if (daemon_) {
            daemon_->sendSignal(SIGTERM);
            EXPECT_EQ(daemon_->wait(), 0);
        }
    }

    std::filesystem::path documentFile() const {
        return home_ / "data" / "Orvex2" / "DataStore.json";
    }

    // The document as orvexd holds it, or as the file holds it when none runs.
    std::string document() const {
        const CommandResult shown = orvex({"show"});
        // A failed show is recorded but doesn't stop the test; the caller then compares whatever
        // was printed.
        EXPECT_EQ(shown.status, 0) << shown.err;
        return shown.out;
    }

    // Runs one command to its end. `input` is its standard input, which answers its questions, and
    // `editorScript` is the shell text that plays the user's editor, with the file to edit as
    // "$1".
    CommandResult orvex(const std::vector<std::string>& arguments, const std::string& input = "",
                        const std::string& editorScript = "") const {
        // ORVEX gives the editor scripts the path of the command, so that they can run a second
        // one while the first waits for its editor.
        std::map<std::string, std::string> environment = {
            {"XDG_RUNTIME_DIR", (home_ / "run").string()}, {"ORVEX", ORVEX_PATH}};
        if (!editorScript.empty()) {
            const auto script = home_ / "editor.sh";
            // With set -e a failing step ends the script with an error instead of passing for a
            // finished edit.
            writeFileAtomically(script, "#!/bin/sh\nset -e\n" + editorScript);
            ::chmod(script.c_str(), 0700);
            environment["EDITOR"] = script.string();
            // Set together with EDITOR because programs commonly look at VISUAL first, and the
            // script must be the editor that runs.
            environment["VISUAL"] = "";
        }
        return testing::runCommand(ORVEX_PATH, home_, arguments, environment, input);
    }

    // Anything in the runtime folder counts as a left edit file, so a test must put nothing else
    // there. SetUp creates the folder because is_empty throws when it is missing.
    bool editFilesLeft() const { return !std::filesystem::is_empty(home_ / "run"); }

    TemporaryHome home_;
    // Declared after home_, so it is destroyed first and the daemon's object never outlives the
    // folder it works in.
    std::optional<PipedProcess> daemon_;
};

TEST_P(OrvexAuthoringTest, ShowPrintsNamesAndKeysAndOneShortcutWithWhatItUses) {
    const CommandResult all = orvex({"show"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("launchers: [Greeting keys]"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("keys: Ctrl+Alt+G"), std::string::npos) << all.out;
    // The shortcut is named "Greeting"; the lower-case argument checks that the look-up ignores
    // case.
    const CommandResult one = orvex({"show", "greeting"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("- Type hello"), std::string::npos) << one.out;
    const CommandResult missing = orvex({"show", "Nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no shortcut is called 'Nothing'"), std::string::npos);
}

// Entries are matched by name, so the second run finds what the first one added and leaves the
// document's text exactly as it was.
TEST_P(OrvexAuthoringTest, ApplyAddsByNameShowsTheChangeAndTwiceIsANoOp) {
    const std::string file = (home_ / "editor.yaml").string();
    const CommandResult first = orvex({"apply", file, "--yes"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("add shortcut \"Editor\""), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("add launcher \"Editor keys\""), std::string::npos) << first.out;
    const std::string after = document();
    EXPECT_NE(after.find("keys: Super+Space then M"), std::string::npos) << after;
    // The applied file doesn't mention this launcher; its presence shows that apply merges into
    // the document and doesn't replace it.
    EXPECT_NE(after.find("keys: Ctrl+Alt+G"), std::string::npos) << after;

    const CommandResult second = orvex({"apply", file, "--yes"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Nothing to change"), std::string::npos) << second.out;
    EXPECT_EQ(document(), after);
}

TEST_P(OrvexAuthoringTest, ApplyNamesTheLineAndColumnOfAMistakeAndChangesNothing) {
    writeFileAtomically(home_ / "bad.yaml", "launchers:\n  - name: K\n    keys: Ctrl+Nope\n");
    const std::string before = document();
    const CommandResult result = orvex({"apply", (home_ / "bad.yaml").string(), "--yes"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("bad.yaml:3:11: 'Nope' is not a key name"), std::string::npos)
        << result.err;
    EXPECT_EQ(document(), before);
}

// Editing one shortcut also offers its launcher's keys, so the change is reported on the launcher.
// A successful edit removes its temporary file.
TEST_P(OrvexAuthoringTest, EditAppliesAGoodEditAsOneChange) {
    const CommandResult result =
        orvex({"edit", "Greeting"}, "", "sed -i 's/Ctrl+Alt+G/Ctrl+Alt+J/' \"$1\"\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("change launcher \"Greeting keys\""), std::string::npos)
        << result.out;
    EXPECT_NE(document().find("keys: Ctrl+Alt+J"), std::string::npos);
    EXPECT_FALSE(editFilesLeft());
}

// The marker file "once" tells the two editor runs apart, and the single "y" answers the one
// question between them. The second sed finds Ctrl+Nope only if the editor is reopened on the
// user's broken text; on a fresh copy it would match nothing and the final check for Ctrl+Alt+K
// would fail.
TEST_P(OrvexAuthoringTest, EditReopensABadEditUntilItIsFixed) {
    // The first save breaks the keys, the second repairs them to a new chord.
    const CommandResult result = orvex({"edit"}, "y\n",
                                       "if [ -e \"$HOME/once\" ]; then\n"
                                       "  sed -i 's/Ctrl+Nope/Ctrl+Alt+K/' \"$1\"\n"
                                       "else\n"
                                       "  touch \"$HOME/once\"\n"
                                       "  sed -i 's/Ctrl+Alt+G/Ctrl+Nope/' \"$1\"\n"
                                       "fi\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find(": error: 'Nope' is not a key name"), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("Edit again?"), std::string::npos);
    EXPECT_NE(document().find("keys: Ctrl+Alt+K"), std::string::npos);
}

// The two sed expressions cover a step list written in brackets or as dashed items. The action's
// own "- name: Type hello" matches neither, so the step is left naming an action that doesn't
// exist. Declining to edit again must keep the file, since it holds the only copy of the user's
// text.
TEST_P(OrvexAuthoringTest, GivingUpOnABadEditAppliesNothingAndKeepsTheText) {
    const std::string before = document();
    const CommandResult result = orvex(
        {"edit"}, "n\n",
        "sed -i 's/steps: \\[Type hello\\]/steps: [Nothing]/; s/- Type hello/- Nothing/' \"$1\"\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("error: no action is called 'Nothing'"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("nothing was applied (your text is kept in "), std::string::npos)
        << result.err;
    EXPECT_TRUE(editFilesLeft());
    EXPECT_EQ(document(), before);
}

// The nested apply makes the document differ from the one the editor was opened on. Its output is
// discarded so that the checks see only what edit itself prints.
TEST_P(OrvexAuthoringTest, AChangeMadeDuringTheEditIsShownAndNothingIsAppliedWithoutConsent) {
    // While the editor is open, another command adds a shortcut.
    const std::string editor =
        "\"$ORVEX\" apply \"$HOME/editor.yaml\" --yes >/dev/null 2>&1\n"
        "sed -i 's/Ctrl+Alt+G/Ctrl+Alt+J/' \"$1\"\n";
    const CommandResult refused = orvex({"edit"}, "n\n", editor);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(
        refused.out.find("The document changed while you edited it:\n  add shortcut \"Editor\""),
        std::string::npos)
        << refused.out;
    const std::string afterRefusal = document();
    EXPECT_NE(afterRefusal.find("keys: Ctrl+Alt+G"), std::string::npos);
    // The other command's shortcut stays: refusing drops the user's own edit, not the change made
    // meanwhile.
    EXPECT_NE(afterRefusal.find("name: Editor"), std::string::npos);

    // With the user's word, a shortcut's edit goes into the changed document.
    writeFileAtomically(home_ / "other.yaml",
                        "shortcuts:\n  - name: Other\n    steps: [Type hello]\n");
    // This time the answer is yes, and all three changes must be present afterwards: the new
    // chord, "Other" from the nested apply, and "Editor" from the first half. Writing back the
    // text as it was when the editor opened would lose "Other".
    const CommandResult accepted =
        orvex({"edit", "Greeting"}, "y\n",
              "\"$ORVEX\" apply \"$HOME/other.yaml\" --yes >/dev/null 2>&1\n"
              "sed -i 's/Ctrl+Alt+G/Ctrl+Alt+J/' \"$1\"\n");
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_NE(accepted.out.find("add shortcut \"Other\""), std::string::npos) << accepted.out;
    const std::string afterConsent = document();
    EXPECT_NE(afterConsent.find("keys: Ctrl+Alt+J"), std::string::npos) << afterConsent;
    EXPECT_NE(afterConsent.find("name: Other"), std::string::npos) << afterConsent;
    EXPECT_NE(afterConsent.find("name: Editor"), std::string::npos) << afterConsent;
}

// Bool() yields false and true, so each test appears once with the suffix File and once with
// Daemon.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutDaemon, OrvexAuthoringTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Daemon" : "File"; });

}  // namespace
}  // namespace orvex
