/*
 * Runs the real orvex binary as a child process and checks its exit status, its printed lines and
 * what it leaves on disk. Most tests write a document into a temporary home, pass it to the
 * simulate helper with a script, and compare the result; folder snapshots taken before and after
 * show whether anything was written. The scenario tests are generated from the folders on disk,
 * and the guide's example is compared with one of those same folders. The test that interrupts a
 * run starts the process itself, because the helper returns only once the process has ended.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::PipedProcess;
using testing::TemporaryHome;

// Each folder under scenarios/ holds a document ("DataStore.json"), a script ("script.jsonl")
// and the output the simulation must print for them ("expected.jsonl"). Setting
// ORVEX_UPDATE_SCENARIOS=1 rewrites the expected output from what the simulation prints, for a
// deliberate change of behaviour; the diff then shows what changed.
const fs::path kScenarios = ORVEX_SCENARIOS_PATH;

// The output lines are kept without their line breaks so they can be compared or parsed one by
// one, while stderr is one text in which each line ends with a line break. The exact error
// comparisons therefore expect a final "\n".
struct CommandResult {
    int status = 0;
    std::vector<std::string> out;
    std::string err;
};

// Runs `orvex simulate` with every folder of the user and the temporary folder inside `home`,
// so that a test can see what, if anything, it wrote.
CommandResult simulate(const TemporaryHome& home, const std::vector<std::string>& arguments,
                       const std::string& input = "") {
    std::vector<std::string> all{"simulate"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // TMPDIR below points at this folder, so it has to exist before the process starts. Snapshots
    // of the whole home have to allow for it.
    fs::create_directories(home / "tmp");
    PipedProcess command(ORVEX_PATH, all,
                         {{"HOME", home.root().string()},
                          {"XDG_DATA_HOME", (home / "data").string()},
                          {"XDG_STATE_HOME", (home / "state").string()},
                          {"XDG_CONFIG_HOME", (home / "config").string()},
                          {"TMPDIR", (home / "tmp").string()}});
    command.writeToStdin(input);
    // Closing stdin gives a script read through "-" its end of input; without that the process
    // could wait for more lines and the loops below would not finish.
    command.closeStdin();
    CommandResult result;
    while (auto line = command.readStdoutLine()) {
        result.out.push_back(*line);
    }
    while (auto line = command.readStderrLine()) {
        result.err += *line + "\n";
    }
    // The status is collected after both streams have been read to their end, so no output is
    // lost.
    result.status = command.wait();
    return result;
}

// Every file under `folder` with its contents, to show that a run left them as they were.
std::map<fs::path, std::string> snapshot(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Entries that are not regular files get a fixed text in place of contents. They stay in
        // the map, so a folder that a run adds or removes makes two snapshots differ as well.
        files[entry.path()] = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
    }
    return files;
}

// Splits at line breaks. A final line break adds no empty line, so "a\nb\n" and "a\nb" both give
// two lines, and empty text gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kScenarios)) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no set order, so sorting keeps the order of the generated tests the
    // same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is the name of a folder under kScenarios, so a new scenario folder becomes a test
// without any change here.
class ScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioTest, PrintsTheExpectedOutputAndWritesNothing) {
    const fs::path folder = kScenarios / GetParam();
    TemporaryHome home;
    const fs::path document = home / "DataStore.json";
    // The run gets a copy, so even a simulation that wrote to its document could not alter the
    // scenario's own file.
    fs::copy_file(folder / "DataStore.json", document);
    // This must come before simulate, which creates the "tmp" folder; the comparison at the end
    // adds that folder to the expected state.
    const auto before = snapshot(home.root());

    const CommandResult result =
        simulate(home, {document.string(), (folder / "script.jsonl").string()});

    // A failed run stops the test here, before the update step could replace the expected output
    // with that of a broken run.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    // The update happens only if the variable is set and its value begins with "1"; unset, empty
    // or "0" leaves the file alone.
    if (const char* update = std::getenv("ORVEX_UPDATE_SCENARIOS"); update && *update == '1') {
        std::string text;
        for (const std::string& line : result.out) {
            text += line + "\n";
        }
        writeFileAtomically(folder / "expected.jsonl", text);
    }
    // The file is read after a possible update, so in update mode the comparison is made against
    // the text just written.
    const std::vector<std::string> expected = lines(readFile(folder / "expected.jsonl"));
    EXPECT_EQ(result.out, expected);
    // The scratch folder is gone and the document untouched; the temporary folder and the
    // user's folders were empty before the run and are now.
    fs::create_directories(home / "tmp");
    // The expected state is the earlier snapshot plus the empty "tmp" folder. Comparing whole maps
    // catches added, removed and changed files alike.
    EXPECT_EQ(snapshot(home.root()), [&] {
        auto after = before;
        after[home / "tmp"] = "<folder>";
        return after;
    }());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest, ::testing::ValuesIn(scenarioNames()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "context-blocks-hotkey" becomes "context_blocks_hotkey".
                             // The names must also be unique, so two folders must not differ only
                             // in "-" against "_".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The guide's example is the scenario "context-blocks-hotkey" with the modifier keys' own lines
// left out; the scenario test above holds the binary to it, and this holds the guide to the
// scenario, so that what a reader copies from the guide prints what the guide shows.
std::vector<std::string> guideExampleBlock(const std::string& guide, size_t index) {
    // The search starts at the heading so that JSON blocks earlier in the guide are not counted.
    // If the heading is missing, position is npos, the next find fails too and the result is
    // empty.
    size_t position = guide.find("## An example");
    for (size_t block = 0; block <= index; ++block) {
        position = guide.find("```json\n", position);
        if (position == std::string::npos) {
            return {};
        }
        // Stepping past the opening fence makes the block start at its first line of content and
        // lets the next round find the following block. Index 0 takes one round, index 1 takes
        // two.
        position += std::string("```json\n").size();
    }
    return lines(guide.substr(position, guide.find("```", position) - position));
}

TEST(OrvexSimulateTest, TheGuidesExampleIsWhatItsScenarioPrints) {
    const std::string guide = readFile(ORVEX_SIMULATE_GUIDE_PATH);
    const fs::path folder = kScenarios / "context-blocks-hotkey";
    std::vector<std::string> output = lines(readFile(folder / "expected.jsonl"));
    // The filter matches raw text, so it relies on the output having no space after the colon.
    std::erase_if(output, [](const std::string& line) {
        return line.find(R"("event":"flagsChanged")") != std::string::npos;
    });

    // Block 0 must equal the scenario's script and block 1 its filtered output, so the order of
    // these two blocks in the guide matters.
    EXPECT_EQ(guideExampleBlock(guide, 0), lines(readFile(folder / "script.jsonl")));
    EXPECT_EQ(guideExampleBlock(guide, 1), output);
}

// A small document with a single shortcut, whose id is the one that the openURL step below asks to
// run.
const char* kDocument = R"({"shortcuts": [{"id": 1, "name": "Notes"}],
                            "nextIDs": {"shortcuts": 2}})";

TEST(OrvexSimulateTest, ADataHomeIsReadFromItsDocumentFolder) {
    TemporaryHome home;
    createDirectories(home / "user" / "Orvex2");
    writeFileAtomically(home / "user" / "Orvex2" / "DataStore.json", kDocument);
    // The snapshot covers just the "user" folder, because simulate creates "tmp" beside it in the
    // same home.
    const auto before = snapshot(home / "user");

    const CommandResult result = simulate(home, {(home / "user").string(), "-"},
                                          R"({"event":"openURL","url":"orvex://run?id=1"})");

    ASSERT_EQ(result.status, 0) << result.err;
    // With fewer than three lines of output, at() throws and fails the test instead of reading
    // past the end.
    EXPECT_THAT(result.out.at(2), HasSubstr(R"("request":"alertShown")"));
    EXPECT_EQ(snapshot(home / "user"), before);
}

TEST(OrvexSimulateTest, ABadScriptLineIsReportedBeforeAnythingRuns) {
    TemporaryHome home;
    writeFileAtomically(home / "DataStore.json", kDocument);

    const CommandResult result =
        simulate(home, {(home / "DataStore.json").string(), "-"},
                 "{\"event\":\"wake\"}\n\n{\"event\":\"keyDown\",\"keyCode\":\"A\"}\n");

    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_EQ(result.err,
              "orvex simulate: line 3: \"keyCode\" must be an integer from 0 to 65535\n");
}

TEST(OrvexSimulateTest, AStepThatCannotBeCarriedOutEndsTheRunAfterWhatCameBefore) {
    TemporaryHome home;
    writeFileAtomically(home / "DataStore.json", kDocument);

    const CommandResult result = simulate(
        home, {(home / "DataStore.json").string(), "-"},
        "{\"event\":\"sleep\"}\n{\"event\":\"quit\",\"app\":\"Mail\"}\n{\"event\":\"wake\"}\n");

    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(result.out.size(), 3u);
    EXPECT_THAT(result.out.back(), HasSubstr(R"("line":2,"event":"quit")"));
    EXPECT_EQ(result.err, "orvex simulate: line 2: no running application is named \"Mail\"\n");
}

TEST(OrvexSimulateTest, UnreadableDocumentsAreRefusedAndLeftAlone) {
    // The rows are an empty file, JSON that is cut short, and valid JSON whose top level is an
    // array where an object is needed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "is empty"},
        {R"({"shortcuts": [{"id": 1, "na)", "cannot be read"},
        {"[1, 2]", "cannot be read"},
    };
    for (const auto& [contents, problem] : cases) {
        TemporaryHome home;
        writeFileAtomically(home / "DataStore.json", contents);
        const CommandResult result =
            simulate(home, {(home / "DataStore.json").string(), "-"}, "{\"event\":\"wake\"}\n");
        EXPECT_EQ(result.status, 1) << contents;
        EXPECT_THAT(result.err, HasSubstr(problem)) << contents;
        EXPECT_THAT(result.out, IsEmpty());
        EXPECT_EQ(readFile(home / "DataStore.json"), contents);
    }
    // A folder without a document is an error that names the full path looked for, including the
    // "Orvex2" folder added to the argument.
    TemporaryHome home;
    createDirectories(home / "user");
    const CommandResult missing = simulate(home, {(home / "user").string(), "-"}, "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "orvex simulate: no document at " +
                               (home / "user" / "Orvex2" / "DataStore.json").string() + "\n");
}

// A loopback server that would see a request, and a trash with an item in it: a simulation sends
// no request, deletes nothing and runs no program, says what each such step would have done,
// ends the run it is part of, and exits cleanly (leak-free under the sanitizers).
TEST(OrvexSimulateTest, StepsThatReachOutsideAreReportedAndNeverCarriedOut) {
    TemporaryHome home;
    // The socket is non-blocking so that the accept at the end returns at once when no connection
    // is waiting, where a blocking one would hang the test.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which makes the system pick a free one at bind; getsockname then reads it
    // back for the server address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here on the system queues incoming connections by itself, so a request made during the
    // run would still be waiting when accept is called afterwards.
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string server = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // The simulate helper sets XDG_DATA_HOME to "data", so this is the trash folder that the
    // process would find for its user.
    createDirectories(home / "data" / "Trash" / "files");
    createDirectories(home / "data" / "Trash" / "info");
    writeFileAtomically(home / "data" / "Trash" / "files" / "kept.txt", "kept");
    writeFileAtomically(home / "data" / "Trash" / "info" / "kept.txt.trashinfo", "[Trash Info]");
    nlohmann::json document = nlohmann::json::parse(R"({
        "actions": [
          {"id": 1, "name": "Touch", "pluginClass": "CommandShortcut",
           "params": {"interpreter": "/bin/sh", "command": "touch \"$HOME/touched\""}},
          {"id": 2, "name": "Post", "pluginClass": "WebAPIAction",
           "params": {"method": "POST", "body": "{}"}},
          {"id": 3, "name": "Ask", "pluginClass": "AIAction",
           "params": {"model": "local", "prompt": "Hello"}},
          {"id": 4, "name": "Empty", "pluginClass": "SystemShortcut",
           "params": {"action": "emptyTrash"}},
          {"id": 5, "name": "Move", "pluginClass": "FileOperationAction",
           "params": {"operation": "move", "path": "~/data/Trash/files/kept.txt",
                      "destination": "~"}}],
        "shortcuts": [{"id": 1, "name": "Away", "actions": [{"id": 1}, {"id": 2}, {"id": 3},
                                                              {"id": 4}, {"id": 5}],
                       "launchers": [{"id": 1, "isEnabled": true}]}],
        "launchers": [{"id": 1, "name": "F7", "trigger": {"type": "hotkey", "keycode": 98}}],
        "nextIDs": {"actions": 6, "shortcuts": 2, "launchers": 2}})");
    // The port is known only at run time, so the addresses are filled in after parsing. Indexes 1
    // and 2 are the actions with ids 2 and 3.
    document["actions"][1]["params"]["url"] = server + "/status";
    document["actions"][2]["params"]["baseURL"] = server + "/v1";
    writeFileAtomically(home / "DataStore.json", document.dump());

    // Key code 98 is that of the launcher "F7", which the shortcut "Away" has enabled, so one
    // press starts all five actions.
    const CommandResult result = simulate(home, {(home / "DataStore.json").string(), "-"},
                                          R"({"event":"press","keyCode":98})");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    std::vector<std::string> simulated;
    for (const std::string& line : result.out) {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        if (parsed["type"] == "simulated") {
            // The library keeps object keys in sorted order, so the details dump the same way each
            // time: "command" comes before "interpreter" although the document lists them the
            // other way round.
            simulated.push_back(parsed["action"].get<std::string>() + " " +
                                parsed["details"].dump());
        }
    }
    // The lines follow the order of the shortcut's actions. The details leave out the request body
    // and the prompt, and paths and commands appear as written, with "~" and "$HOME" not expanded.
    EXPECT_EQ(
        simulated,
        (std::vector<std::string>{
            R"(CommandShortcut {"command":"touch \"$HOME/touched\"","interpreter":"/bin/sh"})",
            "WebAPIAction {\"method\":\"POST\",\"url\":\"" + server + "/status\"}",
            "AIAction {\"baseURL\":\"" + server + "/v1\",\"model\":\"local\"}",
            R"(SystemShortcut {"action":"emptyTrash"})",
            R"(FileOperationAction {"destination":"~","operation":"move","path":"~/data/Trash/files/kept.txt"})"}));
    // Without this check, size() - 2 would wrap around to a huge index when there is less than two
    // lines of output.
    ASSERT_GE(result.out.size(), 2u);
    EXPECT_THAT(result.out[result.out.size() - 2], HasSubstr(R"("type":"runFinished")"));
    EXPECT_THAT(result.out[result.out.size() - 2], HasSubstr(R"("succeeded":true)"));
    EXPECT_THAT(result.out.back(), HasSubstr(R"("type":"end")"));
    // HOME is the temporary home, so the shell command would have created its file here if it had
    // run.
    EXPECT_FALSE(fs::exists(home / "touched"));
    EXPECT_EQ(readFile(home / "data" / "Trash" / "files" / "kept.txt"), "kept");
    EXPECT_TRUE(fs::exists(home / "data" / "Trash" / "info" / "kept.txt.trashinfo"));
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "a request reached the server";
    ::close(listener);
}

TEST(OrvexSimulateTest, AnInterruptedSimulationLeavesNothingBehind) {
    TemporaryHome home;
    writeFileAtomically(home / "DataStore.json", R"({
        "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
                     "params": {"actionType": 0, "seconds": 0}}],
        "shortcuts": [{"id": 1, "name": "Tick", "actions": [{"id": 1}],
                       "launchers": [{"id": 1, "isEnabled": true}]}],
        "launchers": [{"id": 1, "name": "Every second", "trigger": {"type": "date", "kind": 0,
                       "time": "0:01", "repeatMode": 2, "repeatInterval": "1"}}]})");
    // This test does not go through the simulate helper, so it has to create the temporary folder
    // itself.
    fs::create_directories(home / "tmp");
    PipedProcess command(ORVEX_PATH, {"simulate", (home / "DataStore.json").string(), "-"},
                         {{"HOME", home.root().string()}, {"TMPDIR", (home / "tmp").string()}});
    // Ten years of a launcher firing every second: far longer than the test waits.
    command.writeToStdin(R"({"event":"advance","days":3650})"
                         "\n");
    command.closeStdin();
    // Waiting for a line of output makes sure the signal arrives while the simulation is running,
    // not while the process is still starting.
    ASSERT_TRUE(command.readStdoutLine()) << "the simulation never started";

    command.sendSignal(SIGTERM);
    // The status follows the shell convention for a process ended by a signal, so SIGTERM, which
    // is 15 on Linux, gives 143.
    EXPECT_EQ(command.wait(), 128 + SIGTERM);
    EXPECT_TRUE(fs::is_empty(home / "tmp"));
}

TEST(OrvexSimulateTest, BadOptionsAreUsageErrors) {
    TemporaryHome home;
    writeFileAtomically(home / "DataStore.json", kDocument);
    const std::string document = (home / "DataStore.json").string();
    // The rows are a missing script argument, an unknown time zone, and a date without a zone
    // designator. Each gives status 2, the same as a bad script line, and prints nothing to
    // stdout.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {document},
             {document, "-", "--time-zone", "Mars/Olympus"},
             {document, "-", "--date", "2026-03-02T08:00:00"},
         }) {
        const CommandResult result = simulate(home, arguments, "");
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_THAT(result.out, IsEmpty());
    }
}

}  // namespace
}  // namespace orvex
