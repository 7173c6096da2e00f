// read_screen as an agent meets it: the GTK test application with 500 buttons on a private
// desktop (Xvfb, openbox, a session bus with its accessibility bus), read whole through the real
// `orvex mcp` over its pipes. Each iteration is one tools/call and its complete answer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/DesktopSession.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

struct Desktop {
    testing::TemporaryHome home;
    testing::DesktopSession session{true};
    std::unique_ptr<testing::PipedProcess> app = session.startTestApp("Tree", 480);
    std::unique_ptr<testing::PipedProcess> server;
    int lastId = 0;
    std::string lastFailure;

    Desktop() {
        const auto support = home / "data" / "OrvexPro";
        std::filesystem::create_directories(support);
        std::ofstream(support / "mcp-policy.json")
            << R"({"globalLevel": "permissive", "tools": {}, "exemptAlwaysFromRateLimit": true})";
        server = std::make_unique<testing::PipedProcess>(
            ORVEX_BINARY, std::vector<std::string>{"mcp"},
            std::map<std::string, std::string>{{"HOME", home.root().string()},
                                               {"XDG_DATA_HOME", (home / "data").string()},
                                               {"XDG_STATE_HOME", (home / "state").string()},
                                               {"XDG_CONFIG_HOME", (home / "config").string()},
                                               {"ORVEX_MCP_TOKEN", "benchmark-token-0123456789"}},
            false);
    }
    ~Desktop() {
        server->closeStdin();
        server->wait();
    }
    json call(const std::string& tool, const json& arguments) {
        server->writeToStdin(json{{"jsonrpc", "2.0"},
                                  {"id", ++lastId},
                                  {"method", "tools/call"},
                                  {"params", {{"name", tool}, {"arguments", arguments}}}}
                                 .dump() +
                             "\n");
        return json::parse(server->readStdoutLine().value_or("{}")).value("result", json());
    }
    // The elements of the flat read, once the application's tree is on the accessibility bus.
    size_t elementsRead(const json& arguments) {
        const json result = call("read_screen", arguments);
        if (result.value("isError", false)) {
            lastFailure = result.dump();
            return 0;
        }
        return json::parse(result["content"][0]["text"].get<std::string>())["count"];
    }
};

void BM_ReadScreen500Elements(benchmark::State& state) {
    Desktop desktop;
    // The application by the name the workspace gives it: the one its window is listed under.
    std::string name;
    for (int attempt = 0; attempt < 100 && name.empty(); ++attempt) {
        const json result = desktop.call("get_windows", json::object());
        if (!result.value("isError", false)) {
            const json listed = json::parse(result["content"][0]["text"].get<std::string>());
            for (const json& row : listed["windows"]) {
                if (row["pid"] == desktop.app->pid()) {
                    name = row["app"];
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const json arguments = {
        {"app_name", name}, {"max_depth", 64}, {"max_children", 1000}, {"flatten", true}};
    size_t elements = 0;
    for (int attempt = 0; attempt < 100 && elements < 500; ++attempt) {
        elements = desktop.elementsRead(arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (elements < 500) {
        const std::string why = "the test application's tree did not reach 500 elements (" +
                                std::to_string(elements) + " read, app '" + name + "') " +
                                desktop.lastFailure;
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        elements = desktop.elementsRead(arguments);
    }
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_ReadScreen500Elements)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvex
