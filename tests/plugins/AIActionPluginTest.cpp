/*
 * Runs the AI action plugin against an HTTP server on the loopback interface and checks both ends
 * of the exchange: the request the server recorded and the result the plugin reported. The fixture
 * starts the plugin, turns the run loop until the callback has fired, and hands back the first
 * result. A test therefore installs the server's responder before the run and reads the recorded
 * requests after it. The parameter cases take the same route but expect a failure before a request
 * goes out.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/LoopDriver.h"
#include "plugins/actions/AIActionPlugin.h"
#include "secrets/AIActionKeyStore.h"
#include "secrets/InMemorySecretBackend.h"
#include "support/LoopWait.h"
#include "support/PluginResultPrinting.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

using nlohmann::json;
using Server = testing::LoopbackHttpServer;

class AIActionPluginTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
    AIActionPlugin plugin;
    Server server;
    std::vector<PluginResult> results;

    // The backend is shared beyond this fixture, so it is installed for each test and taken out
    // again afterwards; otherwise a later test could find this one's secrets.
    void SetUp() override { SecretBackend::setShared(secrets); }
    void TearDown() override { SecretBackend::setShared(nullptr); }

    PluginResult run(Parameters params, const std::string& previousResult = "") {
        params.emplace("baseURL", server.url("/v1/"));
        // A test may run the plugin several times. With an old result left here, the wait below
        // would end at once and front() would return the earlier answer.
        results.clear();
        plugin.start(params,
                     ActionContext{.previousResult = previousResult, .loop = &loop, .stop = stop},
                     [this](PluginResult result) { results.push_back(std::move(result)); });
        EXPECT_TRUE(testing::runLoopUntil(loop, [&] { return !results.empty(); }));
        // If the wait runs out, the stand-by failure gives the caller something to compare and
        // print, where front() on an empty vector would be undefined behaviour.
        return results.empty() ? PluginResult::failure("never completed") : results.front();
    }
};

TEST_F(AIActionPluginTest, ThePromptAndThePreviousResultGoToTheModelAndItsReplyComesBack) {
    server.setResponder([](const Server::Request&) {
        return Server::Answer{
            .body = R"({"choices":[{"message":{"role":"assistant","content":"Bonjour"}}]})"};
    });
    Parameters params{{"model", "small-model"},
                      {"prompt", "Translate to French:"},
                      {"systemPrompt", "Be brief."},
                      {"temperature", 0.2},
                      {"maxTokens", 50},
                      {"apiKey", "sk-test-5150"}};
    ASSERT_TRUE(AIActionKeyStore::migrate(params, *secrets));
    EXPECT_EQ(run(params, "Hello"), PluginResult::success("Bonjour"));

    const Server::Request request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_EQ(request.headers.at("authorization"), "Bearer sk-test-5150");
    // Both bodies are parsed so that key order and spacing don't matter. The prompt and the
    // previous result form one user message with a blank line between them.
    EXPECT_EQ(json::parse(request.body),
              json::parse(R"({"model":"small-model","temperature":0.2,"max_tokens":50,"messages":[
                  {"role":"system","content":"Be brief."},
                  {"role":"user","content":"Translate to French:\n\nHello"}]})"));

    // Without a key nothing is sent in its place, as a local server expects.
    EXPECT_EQ(run({{"model", "m"}, {"prompt", "Hi"}, {"includePreviousResult", false}}, "ignored"),
              PluginResult::success("Bonjour"));
    EXPECT_EQ(server.requests().back().headers.count("authorization"), 0u);
    // With no system prompt the user message comes first, at index 0, and "ignored" stays out of
    // it because includePreviousResult is false.
    EXPECT_EQ(json::parse(server.requests().back().body)["messages"][0]["content"], "Hi");
}

TEST_F(AIActionPluginTest, EndpointErrorsAreQuotedWithoutTheKey) {
    struct Case {
        Server::Answer answer;
        std::string expected;
    };
    // A JSON error body is reduced to its error.message, any other body is quoted as it stands,
    // and the key inside it becomes four bullets. Status 200 is no success by itself: an empty
    // choices list and a body that isn't JSON give the same message.
    const Case cases[] = {
        {{.status = 401,
          .body = R"({"error":{"message":"Incorrect API key provided: sk-test-5150"}})"},
         "The AI endpoint answered with status 401: Incorrect API key provided: ••••"},
        {{.status = 500, .body = "upstream broke", .contentType = "text/plain"},
         "The AI endpoint answered with status 500: upstream broke"},
        {{.status = 200, .body = R"({"choices":[]})"}, "The AI endpoint's answer holds no reply"},
        {{.status = 200, .body = "<html>"}, "The AI endpoint's answer holds no reply"},
    };
    for (const Case& c : cases) {
        server.setResponder([answer = c.answer](const Server::Request&) { return answer; });
        EXPECT_EQ(run({{"model", "m"}, {"prompt", "Hi"}, {"apiKey", "sk-test-5150"}}),
                  PluginResult::failure(c.expected));
    }
}

TEST_F(AIActionPluginTest, ParametersAreCheckedFirst) {
    const std::pair<Parameters, std::string> cases[] = {
        {{{"prompt", "Hi"}}, "The parameter \"model\" is missing"},
        {{{"model", "m"}},
         "The parameter \"prompt\" is missing and there is no previous result to send"},
        {{{"model", "m"}, {"prompt", "Hi"}, {"temperature", 3}},
         "The parameter \"temperature\" must be between 0 and 2"},
        {{{"model", "m"}, {"prompt", "Hi"}, {"baseURL", "file:///etc"}},
         "The parameter \"baseURL\" must start with http:// or https://"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(params), PluginResult::failure(message));
    }
    // The server keeps its requests across the loop, so this one check covers each case above.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace orvex
