// How the real `orvex mcp` performs as a client meets it: ping round trips over its pipes with
// one request in flight and with sixteen, the server's CPU time per request, its resident
// memory once idle, and the time from starting it to the answer of initialize.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"clientInfo":{"name":"bench"}}})"
    "\n";

struct Server {
    testing::TemporaryHome home;
    std::unique_ptr<testing::PipedProcess> process;

    Server() {
        process = std::make_unique<testing::PipedProcess>(
            ORVEX_BINARY, std::vector<std::string>{"mcp"},
            std::map<std::string, std::string>{{"HOME", home.root().string()},
                                               {"XDG_DATA_HOME", (home / "data").string()},
                                               {"XDG_STATE_HOME", (home / "state").string()},
                                               {"XDG_CONFIG_HOME", (home / "config").string()},
                                               {"ORVEX_MCP_TOKEN", "benchmark-token-0123456789"}},
            false);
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

double residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6));
        }
    }
    return 0;
}

void BM_PingRoundTrips(benchmark::State& state) {
    Server server;
    server.exchange(kInitialize);
    const int inFlight = static_cast<int>(state.range(0));
    std::string batch;
    for (int i = 0; i < inFlight; ++i) {
        batch += R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 1) +
                 R"(,"method":"ping"})"
                 "\n";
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
BENCHMARK(BM_PingRoundTrips)->Arg(1)->Arg(16)->UseRealTime()->MinTime(2.0);

void BM_StartToInitializeAnswer(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        server.exchange(kInitialize);
        state.PauseTiming();
        server.process->closeStdin();
        server.process->wait();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToInitializeAnswer)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_IdleResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        server.exchange(kInitialize);
        server.exchange(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                        "\n");
        server.exchange(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                        "\n");
        state.counters["idle_rss_kb"] = residentKilobytes(server.process->pid());
    }
}
BENCHMARK(BM_IdleResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
