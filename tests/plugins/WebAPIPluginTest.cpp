/*
 * Sends real HTTP requests from WebAPIPlugin to a loopback server and checks both sides: the
 * result the step reports and the request as the server recorded it. A test sets a responder if it
 * needs a particular answer, then uses run() for a whole exchange, or start() when it must act
 * while the request is open. Time limits follow the manual clock, while the network traffic itself
 * takes real time. Credentials pass through an in-memory secret store that is installed as the
 * shared one for the length of each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/LoopDriver.h"
#include "plugins/actions/WebAPIPlugin.h"
#include "secrets/CredentialParameters.h"
#include "secrets/InMemorySecretBackend.h"
#include "support/LoopWait.h"
#include "support/PluginResultPrinting.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Server = testing::LoopbackHttpServer;

class WebAPIPluginTest : public ::testing::Test {
  protected:
    // The loop refers to the clock, and the driver and stop signal to the loop, so they are
    // declared in that order.
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
    WebAPIPlugin plugin;
    Server server;
    std::vector<PluginResult> results;

    // The shared backend is process-wide state. It is set before each test and taken away
    // afterwards, so that no stored credential carries over to another test.
    void SetUp() override { SecretBackend::setShared(secrets); }
    void TearDown() override { SecretBackend::setShared(nullptr); }

    // Clears nothing, so a test that starts a second request must empty `results` itself. Rejected
    // parameters are reported before this returns.
    void start(const Parameters& params) {
        plugin.start(params, ActionContext{.loop = &loop, .stop = stop},
                     [this](PluginResult result) { results.push_back(std::move(result)); });
    }
    PluginResult run(const Parameters& params) {
        // A result left from an earlier run would satisfy the wait below at once.
        results.clear();
        start(params);
        EXPECT_TRUE(testing::runLoopUntil(loop, [&] { return !results.empty(); }));
        // If the wait gave up, front() on an empty vector would be undefined, so a substitute
        // failure goes back to the comparison in the test.
        return results.empty() ? PluginResult::failure("never completed") : results.front();
    }
    // The parameters with the credential moved into the secret store, as the engine keeps them.
    Parameters withStoredCredential(Parameters params, const std::string& credential) {
        params["credential"] = credential;
        // Stores the text under the plugin's prefix and puts a reference in its place in `params`.
        CredentialParameters::migrate(params, WebAPIPlugin::credentialParameter,
                                      WebAPIPlugin::credentialAccountPrefix, *secrets);
        // Were the plain credential still in the parameters, the tests built on this would pass
        // without the store being read.
        EXPECT_NE(*params["credential"].stringValue(), credential);
        return params;
    }
};

TEST_F(WebAPIPluginTest, RequestsCarryTheirPartsAndAnswersBecomeTheResult) {
    server.setResponder([](const Server::Request& request) {
        if (request.target.starts_with("/missing")) {
            return Server::Answer{.status = 404, .body = R"({"error":"no such item"})"};
        }
        return Server::Answer{
            .body = R"({"data":{"count":2,"items":[{"name":"first"},{"name":"second"}]}})"};
    });
    // `method` and `target` are what the server must have received, so a right result from a wrong
    // request is caught too.
    struct Case {
        Parameters params;
        PluginResult expected;
        std::string method;
        std::string target;
    };
    const std::string document =
        R"({"data":{"count":2,"items":[{"name":"first"},{"name":"second"}]}})";
    // The query is sent in the order of its names, n before q although q is written first, with
    // the space as %20 and "&" as %26. A result path may be dotted with indexes, as in
    // "data.items[1].name", or written with slashes, as in "/data/count". The value found is given
    // as bare text for a string, as "2" for the number and as compact JSON for an object. A path
    // that leads nowhere is a failure even though the request itself went well.
    const Case cases[] = {
        {{{"url", server.url("/items")}, {"query", AnyCodable::Map{{"q", "a b&c"}, {"n", 2}}}},
         PluginResult::success(document),
         "GET",
         "/items?n=2&q=a%20b%26c"},
        {{{"url", server.url("/items?x=1")}, {"resultPath", "data.items[1].name"}},
         PluginResult::success("second"),
         "GET",
         "/items?x=1"},
        {{{"url", server.url("/items")}, {"method", "DELETE"}, {"resultPath", "/data/count"}},
         PluginResult::success("2"),
         "DELETE",
         "/items"},
        {{{"url", server.url("/items")}, {"resultPath", "data.items[0]"}},
         PluginResult::success(R"({"name":"first"})"),
         "GET",
         "/items"},
        {{{"url", server.url("/items")}, {"resultPath", "data.nothing"}},
         PluginResult::failure("The answer has no value at \"data.nothing\""),
         "GET",
         "/items"},
        {{{"url", server.url("/missing")}},
         PluginResult::failure(R"(The server answered with status 404: {"error":"no such item"})"),
         "GET",
         "/missing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.params), c.expected);
        // back() must not be called on an empty list, so the case stops here if no request
        // arrived.
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().back().method, c.method);
        EXPECT_EQ(server.requests().back().target, c.target);
    }
}

TEST_F(WebAPIPluginTest, ABodyGoesWithItsTypeAndTheHeadersGiven) {
    // No contentType is given, so the body goes out as application/json. No responder is set
    // either, and the server's plain answer has an empty body, hence the empty success.
    EXPECT_EQ(
        run({{"url", server.url("/post")},
             {"method", "POST"},
             {"body", R"({"text":"hé"})"},
             {"headers", AnyCodable::Map{{"X-Trace", "abc"}, {"Accept", "application/json"}}}}),
        PluginResult::success(""));
    const Server::Request request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, R"({"text":"hé"})");
    // The server's header map is searched by lower-case names, although the test sent "X-Trace".
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_EQ(request.headers.at("x-trace"), "abc");

    // An explicit contentType replaces the JSON default.
    run({{"url", server.url("/post")},
         {"method", "PUT"},
         {"body", "plain"},
         {"contentType", "text/plain"}});
    EXPECT_EQ(server.requests().back().headers.at("content-type"), "text/plain");
    EXPECT_EQ(server.requests().back().body, "plain");
}

TEST_F(WebAPIPluginTest, CredentialsComeFromTheKeychainAndNeverShowInFailures) {
    server.setResponder([](const Server::Request& request) {
        // A careless server that repeats what it was sent.
        const auto found = request.headers.find("authorization");
        // `key` is dereferenced when there is no authorization header, so each case has to send
        // one of the two.
        const auto key = request.headers.find("x-api-key");
        return Server::Answer{
            .status = 401,
            .body = "rejected " + (found != request.headers.end() ? found->second : key->second)};
    });
    const std::string token = "tok-8f2e61";
    struct Case {
        Parameters params;
        std::string header;
        std::string value;
        std::string message;
    };
    // Each case gives the header the server must receive. Bearer puts a word before the token,
    // basic encodes "ann:" and the token together as Base64, and header sends the bare token under
    // the chosen name. For bearer and header, the token repeated in the answer is replaced by dots
    // in the message.
    const Case cases[] = {
        {{{"authentication", "bearer"}},
         "authorization",
         "Bearer " + token,
         "The server answered with status 401: rejected Bearer ••••"},
        {{{"authentication", "basic"}, {"username", "ann"}},
         "authorization",
         "Basic YW5uOnRvay04ZjJlNjE=",
         "The server answered with status 401: rejected Basic YW5uOnRvay04ZjJlNjE="},
        {{{"authentication", "header"}, {"credentialHeader", "X-API-Key"}},
         "x-api-key",
         token,
         "The server answered with status 401: rejected ••••"},
    };
    for (const Case& c : cases) {
        Parameters params = withStoredCredential(c.params, token);
        // The token is put in the query as well, so a message that quoted the full address would
        // reveal it and fail the comparison.
        params["url"] = server.url("/private?debug=" + token);
        const PluginResult result = run(params);
        EXPECT_EQ(result, PluginResult::failure(c.message));
        EXPECT_EQ(server.requests().back().headers.at(c.header), c.value);
    }
}

// As with any rejected step here, the failure must be present when start() returns. The addresses
// mostly point at the running server, so a request sent despite a bad parameter would be recorded
// and caught by the last check. A line break in a header value is refused because it would begin
// another header on the wire.
TEST_F(WebAPIPluginTest, ParametersAreCheckedBeforeAnyRequest) {
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"url\" is missing"},
        {{{"url", "ftp://example.com/file"}},
         "The parameter \"url\" must start with http:// or https://"},
        {{{"url", server.url()}, {"method", "FETCH"}},
         "The parameter \"method\" must be one of: GET, POST, PUT, PATCH, DELETE, HEAD"},
        {{{"url", server.url()}, {"headers", "X-A: 1"}},
         "The parameter \"headers\" must be an object of names and texts"},
        {{{"url", server.url()}, {"headers", AnyCodable::Map{{"X-A", "1\r\nX-Injected: 2"}}}},
         "The parameter \"headers\" holds a line break, which a header cannot carry"},
        {{{"url", server.url()}, {"headers", AnyCodable::Map{{"Bad Name", "1"}}}},
         "The parameter \"headers\" has a name a header cannot have: \"Bad Name\""},
        {{{"url", server.url()}, {"authentication", "bearer"}},
         "The parameter \"credential\" is missing or not found in the secret store"},
        {{{"url", server.url()},
          {"authentication", "bearer"},
          {"credential", "__ORVEX_KEYCHAIN__:urlSchemeRunToken"}},
         "The parameter \"credential\" is missing or not found in the secret store"},
        {{{"url", server.url()}, {"timeout", -1}},
         "The parameter \"timeout\" must be between 0.001 and 3600"},
    };
    for (const auto& [params, message] : cases) {
        results.clear();
        start(params);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), PluginResult::failure(message));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebAPIPluginTest, TheTimeLimitOnTheLoopsClockAndAStopEndTheTransfer) {
    // The server keeps the answer back, so the transfer can end through the time limit or a stop
    // alone.
    server.setResponder([](const Server::Request&) { return Server::Answer{.hold = true}; });
    start({{"url", server.url("/slow")}, {"timeout", 2}});
    // The request must have reached the server before the clock moves, so that the limit cuts off
    // an open transfer and not one still connecting.
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return !server.requests().empty(); }));
    // One millisecond short of the 2-second limit nothing may be reported; the next one reaches
    // it. The message names the server without the path "/slow".
    driver.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(results.empty());
    driver.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return !results.empty(); }));
    EXPECT_EQ(results.front(), PluginResult::failure("The request to " + server.url("") +
                                                     " did not finish within 2 seconds"));

    results.clear();
    start({{"url", server.url("/slow")}});
    // The list still holds the first request, so the second has arrived when the size is 2.
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return server.requests().size() == 2; }));
    stop->requestStop();
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return !results.empty(); }));
    EXPECT_EQ(results.front(), PluginResult::stop());
    // Neither the expired request nor the stopped one may leave a timer in the loop.
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(WebAPIPluginTest, AFailedConnectionNamesOnlyTheServer) {
    // The address ends in a slash, which is why "path" can be appended directly and the last
    // character is cut off for the comparison below.
    const std::string url = Server::closedPortURL();
    const PluginResult result = run({{"url", url + "path?key=secret-in-query"}});
    ASSERT_TRUE(result.is<PluginResult::Failure>());
    // What follows "failed: " is the reason for the failed connection, whose wording is not fixed
    // here. The query must be absent from the whole message.
    EXPECT_THAT(result.as<PluginResult::Failure>()->message,
                HasSubstr("The request to " + url.substr(0, url.size() - 1) + " failed: "));
    EXPECT_THAT(result.as<PluginResult::Failure>()->message, Not(HasSubstr("secret-in-query")));
}

}  // namespace
}  // namespace orvex
