// How the real `orvex mcp` performs as a client meets it, side by side with the official
// TypeScript SDK's own stdio server (bench/mcp-sdk/server.mjs, one trivial tool): round trips
// over the pipes with one request in flight and with sixteen, for pings and for a trivial tool
// call, the server's CPU time per request, its resident memory once idle, and the time from
// starting it to the answer of initialize. scripts/bench.sh installs the SDK and names its folder
// in ORVEX_MCP_SDK_BENCH_DIR; without it the SDK's rows are skipped. ORVEX_BENCH_BINARY names
// another `orvex` to measure, such as the build before a change.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
    R"("capabilities":{},"clientInfo":{"name":"bench","version":"1.0.0"}}})"
    "\n"
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
    "\n";

enum Peer : int64_t { orvexServer = 0, sdkServer = 1 };

const char* peerName(int64_t peer) {
    return peer == sdkServer ? "sdk" : "orvex";
}

// The trivial tool of each server: orvex's agent identity, which goes the whole way every call
// goes (token, policy, audit, the tool queue, the answer) and answers one sentence, and the SDK
// server's echo.
std::string trivialToolCall(int64_t peer, int id) {
    const std::string call = peer == sdkServer
                                 ? R"("name":"echo","arguments":{"text":"hi"})"
                                 : R"("name":"set_agent_identity","arguments":{"name":"bench"})";
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"method":"tools/call","params":{)" + call + "}}\n";
}

std::optional<std::string> onPath(const std::string& program) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

// The SDK server's command, or nothing when the SDK is not installed.
std::optional<std::vector<std::string>> sdkCommand() {
    const char* folder = std::getenv("ORVEX_MCP_SDK_BENCH_DIR");
    const auto node = onPath("node");
    if (!folder || !node ||
        !std::filesystem::exists(std::filesystem::path(folder) / "server.mjs")) {
        return std::nullopt;
    }
    return std::vector<std::string>{*node, (std::filesystem::path(folder) / "server.mjs").string()};
}

struct Server {
    testing::TemporaryHome home;
    std::unique_ptr<testing::PipedProcess> process;

    explicit Server(int64_t peer = orvexServer) {
        const std::map<std::string, std::string> environment{
            {"HOME", home.root().string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"ORVEX_MCP_TOKEN", "benchmark-token-0123456789"}};
        if (peer == sdkServer) {
            const auto command = sdkCommand();
            if (!command) {
                throw std::runtime_error("the SDK is not installed (scripts/bench.sh installs it)");
            }
            process = std::make_unique<testing::PipedProcess>(
                command->front(), std::vector<std::string>(command->begin() + 1, command->end()),
                environment, false);
        } else {
            // ORVEX_BENCH_BINARY measures another build, such as the one before a change.
            const char* binary = std::getenv("ORVEX_BENCH_BINARY");
            process = std::make_unique<testing::PipedProcess>(binary ? binary : ORVEX_BINARY,
                                                              std::vector<std::string>{"mcp"},
                                                              environment, false);
        }
    }
    ~Server() {
        process->closeStdin();
        process->wait();
    }
    std::string exchange(const std::string& request) {
        process->writeToStdin(request);
        return process->readStdoutLine().value_or("");
    }
};

// User plus system CPU time the process has used, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are counted from its closing ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stoull(field);
        } else if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waits, at most three seconds, until the server has used no CPU for a tenth of a second: work
// it started in the background at start-up (a desktop service connecting, say) is then not
// counted against the requests measured next.
void waitUntilSettled(pid_t pid) {
    double last = cpuSeconds(pid);
    for (int sample = 0; sample < 30; ++sample) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = cpuSeconds(pid);
        if (now == last) {
            return;
        }
        last = now;
    }
}

// Starts the server `state` names in its first argument, or skips the row when it cannot.
std::unique_ptr<Server> startServer(benchmark::State& state, bool settle = true) {
    try {
        auto server = std::make_unique<Server>(state.range(0));
        server->exchange(kInitialize);
        if (settle) {
            waitUntilSettled(server->process->pid());
        }
        state.SetLabel(peerName(state.range(0)));
        return server;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

double residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6));
        }
    }
    return 0;
}

// Sends `inFlight` requests made by `request(id)` at once and waits for every answer, again and
// again; counts the server's CPU time per request.
void roundTrips(benchmark::State& state, Server& server, int inFlight,
                const std::function<std::string(int id)>& request) {
    std::string batch;
    for (int i = 0; i < inFlight; ++i) {
        batch += request(i + 1);
    }
    const double cpuBefore = cpuSeconds(server.process->pid());
    for (auto _ : state) {
        server.process->writeToStdin(batch);
        for (int i = 0; i < inFlight; ++i) {
            benchmark::DoNotOptimize(server.process->readStdoutLine());
        }
    }
    const double requests = static_cast<double>(state.iterations()) * inFlight;
    state.SetItemsProcessed(static_cast<int64_t>(requests));
    state.counters["server_cpu_us_per_request"] =
        (cpuSeconds(server.process->pid()) - cpuBefore) * 1e6 / requests;
}

void BM_PingRoundTrips(benchmark::State& state) {
    const auto server = startServer(state);
    if (!server) {
        return;
    }
    roundTrips(state, *server, static_cast<int>(state.range(1)), [](int id) {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})" + "\n";
    });
}
BENCHMARK(BM_PingRoundTrips)
    ->ArgsProduct({{orvexServer, sdkServer}, {1, 16}})
    ->ArgNames({"sdk", "in_flight"})
    ->UseRealTime()
    ->MinTime(2.0);

void BM_TrivialToolCallRoundTrips(benchmark::State& state) {
    const auto server = startServer(state);
    if (!server) {
        return;
    }
    const int64_t peer = state.range(0);
    roundTrips(state, *server, static_cast<int>(state.range(1)),
               [peer](int id) { return trivialToolCall(peer, id); });
}
BENCHMARK(BM_TrivialToolCallRoundTrips)
    ->ArgsProduct({{orvexServer, sdkServer}, {1, 16}})
    ->ArgNames({"sdk", "in_flight"})
    ->UseRealTime()
    ->MinTime(2.0);

void BM_StartToInitializeAnswer(benchmark::State& state) {
    for (auto _ : state) {
        const auto server = startServer(state, /*settle=*/false);
        if (!server) {
            return;
        }
        state.PauseTiming();
        server->process->closeStdin();
        server->process->wait();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToInitializeAnswer)
    ->Arg(orvexServer)
    ->Arg(sdkServer)
    ->ArgName("sdk")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_IdleResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        const auto server = startServer(state);
        if (!server) {
            return;
        }
        server->exchange(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                         "\n");
        server->exchange(trivialToolCall(state.range(0), 2));
        server->exchange(R"({"jsonrpc":"2.0","id":3,"method":"ping"})"
                         "\n");
        state.counters["idle_rss_kb"] = residentKilobytes(server->process->pid());
    }
}
BENCHMARK(BM_IdleResidentMemory)
    ->Arg(orvexServer)
    ->Arg(sdkServer)
    ->ArgName("sdk")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A client that sends a million pings and never reads an answer: the server stops reading once
// a few MiB of answers wait, so the pings it takes and its memory stay bounded.
void BM_ClientThatNeverReads(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        server.exchange(kInitialize);
        std::atomic<long> sent{0};
        std::thread writer([&] {
            std::string batch;
            for (int i = 0; i < 1000; ++i) {
                batch += R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                         "\n";
            }
            try {
                for (int round = 0; round < 1000; ++round) {
                    server.process->writeToStdin(batch);
                    sent += 1000;
                }
            } catch (const std::exception&) {
                // The server was ended while this write waited.
            }
        });
        double peakKilobytes = 0;
        long lastSent = -1;
        for (int sample = 0; sample < 200 && sent < 1000000; ++sample) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            peakKilobytes = std::max(peakKilobytes, residentKilobytes(server.process->pid()));
            if (sent == lastSent && sample > 20) {
                break;  // the server has stopped taking input
            }
            lastSent = sent;
        }
        state.counters["pings_taken"] = static_cast<double>(sent.load());
        state.counters["peak_rss_kb"] = peakKilobytes;
        server.process->sendSignal(SIGKILL);
        writer.join();
    }
}
BENCHMARK(BM_ClientThatNeverReads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex
