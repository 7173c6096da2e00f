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
#include "support/MCPServerProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

struct Desktop {
    testing::TemporaryHome home;
    testing::DesktopSession session{true};
    std::unique_ptr<testing::PipedProcess> app = session.startTestApp("Tree", 480);
    std::unique_ptr<testing::MCPServerProcess> server;
    std::string lastFailure;

    Desktop() {
        server = std::make_unique<testing::MCPServerProcess>(
            ORVEX_BINARY, home, "benchmark", std::map<std::string, std::string>{},
            testing::MCPServerProcess::kUnlimitedPolicy);
    }
    json call(const std::string& tool, const json& arguments) {
        return server->callTool(tool, arguments);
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
