#include "OXEngineFixture.h"
#include "base/Base64.h"
#include "control/EngineControlRequests.h"
#include "control/ExchangeControlRequests.h"
#include "persistence/ImportExport.h"
#include "support/HeldExecutor.h"

namespace orvex::engine_test {
namespace {

using nlohmann::json;

// The daemon's control requests on an engine of the simulated desktop, with the work that goes
// off the loop held until the test lets it run.
class ExchangeControlRequestsTest : public OXEngineFixture {
  protected:
    void SetUp() override {
        addShortcut("Hello", {addAction("hi")});
        makeEngine();
        requests = std::make_unique<EngineControlRequests>(loop, engine, DaemonFacts{}, worker);
    }

    // Sends a request; its answer lands in `answers` whenever it is given.
    void ask(json request) {
        request["v"] = ControlRequestHandler::kProtocolVersion;
        requests->handle(request,
                         [this](std::string answer) { answers.push_back(json::parse(answer)); });
        driver.runUntilIdle();
    }
    // Lets the held work run, and then what it handed back to the loop.
    void finishWork() {
        worker.runAll();
        driver.runUntilIdle();
    }
    static json importOf(const std::string& bytes) {
        return {{"request", "import"}, {"data", Base64::encode(bytes)}};
    }

    orvex::testing::HeldExecutor worker;
    std::unique_ptr<EngineControlRequests> requests;
    std::vector<json> answers;
};

// While a bundle is decoded the loop goes on: a status request is answered, and an edit made
// meanwhile is kept, since the bundle joins the document as it is once decoded.
TEST_F(ExchangeControlRequestsTest, AnImportIsDecodedOffTheLoopAndJoinsTheDocumentOfThatTime) {
    const std::string bundle = ImportExport::exportAll(store, WallTime{});
    ask(importOf(bundle));
    EXPECT_TRUE(answers.empty());

    ask({{"request", "status"}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["document"]["shortcuts"], 1);
    DataStore edited = engine->dataStore();
    edited.shortcuts.push_back(
        Shortcut{.id = edited.takeNextID(EntityKind::shortcut), .name = "Edited meanwhile"});
    engine->setDataStore(edited);
    const size_t savesBefore = saved.size();

    finishWork();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]["ok"], true);
    EXPECT_EQ(answers[1]["summary"], "Imported 1 shortcuts, 1 actions");
    ASSERT_EQ(engine->dataStore().shortcuts.size(), 3u);
    EXPECT_EQ(engine->dataStore().shortcuts[1].name, "Edited meanwhile");
    EXPECT_EQ(engine->dataStore().shortcuts[2].name, "Hello");
    ASSERT_EQ(saved.size(), savesBefore + 1);
    EXPECT_EQ(saved.back(), engine->dataStore());
}

// An export encodes the document as it was when asked for, off the loop.
TEST_F(ExchangeControlRequestsTest, AnExportIsEncodedOffTheLoopFromTheDocumentAsAskedFor) {
    ask({{"request", "export"}, {"names", {"hello", "Nobody"}}});
    ask({{"request", "export"}, {"all", true}});
    EXPECT_TRUE(answers.empty());
    engine->setDataStore(DataStore());
    finishWork();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["missing"], json::array({"Nobody"}));
    for (const json& answer : answers) {
        const ExportBundle bundle =
            ImportExport::readBundle(answer["bundle"].get<std::string>(), WallTime{});
        ASSERT_EQ(bundle.shortcuts.size(), 1u);
        EXPECT_EQ(bundle.shortcuts[0].name, "Hello");
    }
}

// A request that cannot be done says why, and the document stays as it was. The daemon takes a
// file's bytes, never its path.
TEST_F(ExchangeControlRequestsTest, RefusedImportsLeaveTheDocumentAlone) {
    const std::string path = (home / "bundle.oxex").string();
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"request", "import"}, {"path", path}},
         "the request has no \"data\" text (the file's bytes in Base64); this daemon never "
         "opens a path it is sent"},
        {{{"request", "import"}, {"data", "not Base64!"}}, "the bundle's bytes are not Base64: "},
        {importOf("{\"neither\": \"bundle\"}"),
         "The file is not a recognized Orvex export format (neither JSON nor legacy plist)."},
        {importOf(R"({"version": 3, "exportDate": "2024-01-01T00:00:00Z", "actions": [{"id": -1}],
                    "shortcuts": [], "launchers": [], "contexts": [], "menus": [],
                    "palettes": []})"),
         "The file is an Orvex export bundle with an error at actions[0].id: "},
        {{{"request", "export"}}, "the request names no shortcut and does not ask for all"},
    };
    const DataStore before = engine->dataStore();
    const size_t savesBefore = saved.size();
    for (const auto& [request, error] : cases) {
        answers.clear();
        ask(request);
        finishWork();
        ASSERT_EQ(answers.size(), 1u) << request.dump();
        EXPECT_EQ(answers[0]["ok"], false);
        EXPECT_TRUE(answers[0]["error"].get<std::string>().starts_with(error))
            << answers[0]["error"];
    }
    EXPECT_EQ(engine->dataStore(), before);
    EXPECT_EQ(saved.size(), savesBefore);
}

}  // namespace
}  // namespace orvex::engine_test
