// The chat channels under hostile load, on a real loop with real loopback sockets: a bot flooded
// with messages from a stranger (each refusal is a reply), and a webhook whose slots an attacker
// holds with connections that send one byte and wait. Each reports the process's peak threads
// and resident memory while it runs and the loop's longest stall (how long a task posted to it
// waited), the figures a user meets as a daemon that stops answering `orvex status`.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "channels/ChannelManager.h"
#include "channels/FakeBotAPI.h"
#include "channels/WebhookClient.h"
#include "secrets/InMemorySecretBackend.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":")) {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    return 0;
}

// Samples threads and resident memory, and probes the loop: a task is posted as soon as the
// previous one ran, and the longest wait is the loop's longest stall.
class LoadWatch {
  public:
    explicit LoadWatch(RunLoop& loop) : loop_(loop) {
        threadsBefore_ = statusField("Threads");
        sampler_ = std::thread([this] {
            while (!done_) {
                peakThreads_ = std::max(peakThreads_.load(), statusField("Threads"));
                peakRSSkB_ = std::max(peakRSSkB_.load(), statusField("VmRSS"));
                if (!probing_.exchange(true)) {
                    const auto posted = SteadyClock::now();
                    loop_.post([this, posted] {
                        const auto waited = SteadyClock::now() - posted;
                        longestStall_ = std::max(longestStall_.load(), waited);
                        probing_ = false;
                    });
                }
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    ~LoadWatch() { finish(); }

    void finish() {
        done_ = true;
        if (sampler_.joinable()) {
            sampler_.join();
        }
    }

    void report(benchmark::State& state) {
        finish();
        state.counters["threads_before"] = static_cast<double>(threadsBefore_);
        state.counters["threads_peak"] = static_cast<double>(peakThreads_.load());
        state.counters["rss_peak_MB"] = static_cast<double>(peakRSSkB_.load()) / 1024.0;
        state.counters["loop_stall_max_ms"] =
            std::chrono::duration<double, std::milli>(longestStall_.load()).count();
    }

  private:
    RunLoop& loop_;
    long threadsBefore_ = 0;
    std::atomic<long> peakThreads_{0};
    std::atomic<long> peakRSSkB_{0};
    std::atomic<SteadyClock::duration> longestStall_{SteadyClock::duration::zero()};
    std::atomic<bool> probing_{false};
    std::atomic<bool> done_{false};
    std::thread sampler_;
};

// A manager in a temporary home with the given settings, its secrets in memory.
struct ChannelHost {
    explicit ChannelHost(const std::string& settings) {
        SystemLog::setSink([](std::string_view) {});
        previousSecrets = SecretBackend::shared();
        SecretBackend::setShared(secrets);
        const auto file = ChannelManager::defaultStoreFile(home.paths());
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << settings;
        manager = ChannelManager::create(loop, file);
        manager->onRunShortcut = [](EntityID) {};
    }
    ~ChannelHost() {
        manager->stop();
        // Cancelled transfers still hand their end to the loop.
        while (manager->liveTransferCount() != 0) {
            if (!loop.performNext()) {
                loop.pollDescriptors(2ms);
            }
        }
        manager.reset();
        SecretBackend::setShared(previousSecrets);
        SystemLog::setSink(nullptr);
    }

    static DataStore document() {
        DataStore store;
        store.shortcuts.push_back(Shortcut{.id = 7, .name = "Morning"});
        return store;
    }

    testing::TemporaryHome home;
    RunLoop loop;
    std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
    std::shared_ptr<SecretBackend> previousSecrets;
    std::shared_ptr<ChannelManager> manager;
};

// 10,000 messages from a chat that is not allowed, each refused with a reply; the Bot API takes
// 1 ms per reply. Arg: updates per getUpdates answer (100 as the real service, 10,000 as a relay
// or a hostile server may send).
void BM_TelegramRefusalFlood(benchmark::State& state) {
    constexpr int64_t kMessages = 10000;
    for (auto _ : state) {
        testing::FakeBotAPI api;
        api.maxPerAnswer = static_cast<size_t>(state.range(0));
        api.replyDelay = 1ms;
        for (int64_t id = 1; id <= kMessages; ++id) {
            api.add(testing::FakeBotAPI::message(id, 66, "run Morning"));
        }
        ChannelHost host(R"({"isGloballyEnabled":true,"telegramAPIBaseURL":")" + api.url() +
                         R"(","channels":[{"type":"telegram","isEnabled":true,)" +
                         R"("allowedSenders":["42"]}]})");
        host.manager->setAPIToken("123:flood", ChannelType::telegram);
        LoadWatch watch(host.loop);
        const auto start = SteadyClock::now();
        host.manager->start(ChannelHost::document());
        // Done once a poll has passed every update and the replies have all ended.
        auto check = host.loop.scheduleRepeating(10ms, [&] {
            if (api.lastPollOffset == kMessages + 1 && host.manager->liveTransferCount() <= 1) {
                host.loop.stop();
            }
        });
        host.loop.run();
        check.cancel();
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        watch.report(state);
        const auto sent = static_cast<double>(api.replyCount.load());
        state.counters["replies_sent"] = sent;
        state.counters["replies_dropped"] = static_cast<double>(kMessages) - sent;
        state.counters["seconds_to_drain"] = seconds;
    }
}
BENCHMARK(BM_TelegramRefusalFlood)
    ->ArgName("per_answer")
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// What a client of the webhook meets: an answer, a reset (or a close without one), or nothing
// within `patience`.
enum class Outcome { answered, reset, timedOut };

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Outcome postOnce(uint16_t port, const std::string& request, std::chrono::milliseconds patience,
                 std::string* status = nullptr) {
    const int fd = connectTo(port);
    if (fd < 0) {
        return Outcome::reset;
    }
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return Outcome::reset;
    }
    std::string received;
    const auto deadline = SteadyClock::now() + patience;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (left <= 0ms || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ::close(fd);
            return Outcome::timedOut;
        }
        char buffer[4096];
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.append(buffer, static_cast<size_t>(count));
            continue;
        }
        ::close(fd);
        if (received.starts_with("HTTP/1.1 ")) {
            if (status != nullptr) {
                *status = received.substr(9, 3);
            }
            return Outcome::answered;
        }
        return Outcome::reset;
    }
}

// How valid requests fared: answered 200, answered otherwise (503), reset or closed without an
// answer, or left without one.
struct Tally {
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> reset{0};
    std::atomic<int> timedOut{0};

    // Posts once; true when the request was answered 200.
    bool post(uint16_t port, const std::string& request, std::chrono::milliseconds patience) {
        std::string status;
        switch (postOnce(port, request, patience, &status)) {
            case Outcome::answered:
                ++(status == "200" ? answered : refused);
                return status == "200";
            case Outcome::reset:
                ++reset;
                return false;
            case Outcome::timedOut:
                ++timedOut;
                return false;
        }
        return false;
    }

    void report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "answered"] = answered.load();
        state.counters[prefix + "refused"] = refused.load();
        state.counters[prefix + "reset"] = reset.load();
        state.counters[prefix + "timed_out"] = timedOut.load();
    }
};

// Holds `count` connections that each sent one byte without a token, reopening each as soon as
// the listener closes it, until stopped.
class SlotHolders {
  public:
    SlotHolders(uint16_t port, int count) {
        thread_ = std::thread([this, port, count] {
            std::vector<pollfd> fds;
            for (int i = 0; i < count; ++i) {
                fds.push_back({.fd = open(port), .events = POLLIN, .revents = 0});
            }
            while (!stop_) {
                if (::poll(fds.data(), fds.size(), 20) <= 0) {
                    continue;
                }
                for (pollfd& held : fds) {
                    if (held.revents == 0) {
                        continue;
                    }
                    char buffer[512];
                    if (held.fd < 0 || ::recv(held.fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                        if (held.fd >= 0) {
                            ::close(held.fd);
                        }
                        held.fd = open(port);
                        ++reopened_;
                    }
                }
            }
            for (const pollfd& held : fds) {
                ::close(held.fd);
            }
        });
    }
    ~SlotHolders() {
        stop_ = true;
        thread_.join();
    }
    size_t reopened() const { return reopened_; }

  private:
    static int open(uint16_t port) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            (void)::send(fd, "P", 1, MSG_NOSIGNAL);
        }
        return fd;
    }

    std::atomic<bool> stop_{false};
    std::atomic<size_t> reopened_{0};
    std::thread thread_;
};

std::string webhookSettings(uint16_t port) {
    return R"({"isGloballyEnabled":true,"webhookPort":)" + std::to_string(port) +
           R"(,"channels":[{"type":"slack","isEnabled":true,"allowedSenders":["U1"]}]})";
}

// A manager whose webhook listens for an allowed Slack sender, and a valid request for it.
struct WebhookHost : ChannelHost {
    WebhookHost() : ChannelHost(webhookSettings(testing::freeLoopbackPort())) {
        manager->start(document());
        port = *manager->webhookListenerPort();
        request = testing::webhookPost(*manager->resolvedWebhookAuthToken(),
                                       R"({"event":{"text":"run Morning","user":"U1"}})");
    }
    uint16_t port = 0;
    std::string request;
};

// 64 connections hold the slots for 15 seconds while one client posts valid requests one after
// another, each given 5 seconds.
void BM_WebhookSlotAttack(benchmark::State& state) {
    for (auto _ : state) {
        WebhookHost host;
        const uint16_t port = host.port;
        const std::string& request = host.request;
        LoadWatch watch(host.loop);
        Tally tally;
        std::atomic<double> slowest{0};
        std::thread attack([&] {
            SlotHolders holders(port, 64);
            std::this_thread::sleep_for(500ms);
            const auto end = SteadyClock::now() + 15s;
            while (SteadyClock::now() < end) {
                const auto sent = SteadyClock::now();
                if (tally.post(port, request, 5000ms)) {
                    slowest =
                        std::max(slowest.load(),
                                 std::chrono::duration<double>(SteadyClock::now() - sent).count());
                } else {
                    std::this_thread::sleep_for(50ms);
                }
            }
            host.loop.post([&] { host.loop.stop(); });
        });
        host.loop.run();
        attack.join();
        watch.report(state);
        tally.report(state, "valid_");
        state.counters["valid_slowest_s"] = slowest.load();
    }
}
BENCHMARK(BM_WebhookSlotAttack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Valid requests all at once, with no attacker: how many are reset rather than answered.
void BM_WebhookBurst(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WebhookHost host;
        const uint16_t port = host.port;
        const std::string& request = host.request;
        LoadWatch watch(host.loop);
        Tally tally;
        std::thread burst([&] {
            std::vector<std::thread> senders;
            for (int i = 0; i < clients; ++i) {
                senders.emplace_back([&] { tally.post(port, request, 10000ms); });
            }
            for (auto& sender : senders) {
                sender.join();
            }
            host.loop.post([&] { host.loop.stop(); });
        });
        host.loop.run();
        burst.join();
        watch.report(state);
        tally.report(state, "");
    }
}
BENCHMARK(BM_WebhookBurst)
    ->ArgName("clients")
    ->Arg(33)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvex
