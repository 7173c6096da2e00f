// What loading and saving the whole document costs with 10000 shortcuts, 30000 actions and
// 10000 launchers: time per load (read and decode) and per save (encode, write, flush, rename),
// and the memory each needs beyond what the process already held, against the file's size.
// Memory is counted twice: the C++ heap's peak of live bytes during one operation (exact, from
// the allocation functions below), and the growth of the peak resident size in a child process
// that performs one operation after handing its free heap back to the system.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "base/AtomicFile.h"
#include "model/DataStore.h"
#include "model/DocumentCodec.h"
#include "persistence/DataPersistence.h"

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void noteAllocated(void* pointer) {
    const int64_t now = liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(pointer))) +
                        static_cast<int64_t>(malloc_usable_size(pointer));
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void* allocate(std::size_t size) {
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    noteAllocated(pointer);
    return pointer;
}

void release(void* pointer) noexcept {
    if (pointer != nullptr) {
        liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer)));
        std::free(pointer);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}

namespace orvex {
namespace {

namespace fs = std::filesystem;

constexpr int shortcutCount = 10000;
constexpr int actionsPerShortcut = 3;
constexpr int launcherCount = 10000;

// Every shortcut runs three actions of its own, each with a few parameters like the real
// plug-ins' (a script, a delay, a flag), and is fired by one hotkey launcher.
DataStore makeDocument() {
    DataStore store;
    store.actions.reserve(shortcutCount * actionsPerShortcut);
    store.launchers.reserve(launcherCount);
    store.shortcuts.reserve(shortcutCount);
    EntityID nextAction = 1;
    for (int index = 0; index < shortcutCount; ++index) {
        Shortcut shortcut;
        shortcut.id = static_cast<EntityID>(index + 1);
        shortcut.name = "Shortcut " + std::to_string(index + 1);
        for (int step = 0; step < actionsPerShortcut; ++step) {
            Action action;
            action.id = nextAction++;
            action.name = "Step " + std::to_string(step + 1) + " of " + shortcut.name;
            action.pluginClass = step == 0 ? "ShellScriptPlugin" : "PausePlugin";
            action.params = Parameters{{"script", AnyCodable("echo step " + std::to_string(step))},
                                       {"delay", AnyCodable(0.25)},
                                       {"waitUntilDone", AnyCodable(true)}};
            shortcut.actions.push_back(ActionReference{.id = action.id});
            store.actions.push_back(std::move(action));
        }
        Launcher launcher;
        launcher.id = static_cast<EntityID>(index + 1);
        launcher.name = "Hotkey " + std::to_string(index + 1);
        launcher.trigger = HotkeyTrigger{.keycode = 1 + index % 120,
                                         .modifiers = static_cast<uint64_t>(1 + index % 15) << 17};
        shortcut.launchers.push_back(LauncherReference{.id = launcher.id});
        store.launchers.push_back(std::move(launcher));
        store.shortcuts.push_back(std::move(shortcut));
    }
    store.nextIDs.actions = nextAction;
    store.nextIDs.shortcuts = shortcutCount + 1;
    store.nextIDs.launchers = launcherCount + 1;
    return store;
}

struct Fixture {
    fs::path folder;
    DataStore document;
    std::unique_ptr<DataPersistence> persistence;
    double fileBytes = 0;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "orvex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
        document = makeDocument();
        persistence = std::make_unique<DataPersistence>(
            DataDirectories{.active = folder, .local = folder, .cloudSignedIn = false});
        persistence->save(document);
        fileBytes = static_cast<double>(fs::file_size(folder / "DataStore.json"));
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// The heap's peak of live bytes during one call, above what was live when it began.
double peakHeapGrowth(const std::function<void()>& operation) {
    const int64_t before = liveBytes.load();
    peakBytes.store(before);
    operation();
    return static_cast<double>(peakBytes.load() - before);
}

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The growth of the peak resident size while a child process performs the call once.
double peakResidentGrowth(const std::function<void()>& operation) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The peak the child inherits is the parent's size at the fork; what counts is how far
        // the operation raises it above the child's size once its free heap is returned.
        ::malloc_trim(0);
        const long before = residentKiB();
        operation();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const long growthKiB = after.ru_maxrss - before;
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &growthKiB, sizeof growthKiB);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    long growthKiB = -1;
    if (::read(pipeFds[0], &growthKiB, sizeof growthKiB) != sizeof growthKiB) {
        growthKiB = -1;
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<double>(growthKiB) * 1024.0;
}

void report(benchmark::State& state, const std::function<void()>& operation) {
    const Fixture& data = fixture();
    const double heap = peakHeapGrowth(operation);
    const double resident = peakResidentGrowth(operation);
    state.counters["file_MB"] = data.fileBytes / 1e6;
    state.counters["peak_heap_x_file"] = heap / data.fileBytes;
    state.counters["peak_rss_x_file"] = resident / data.fileBytes;
}

void BM_LoadDocument(benchmark::State& state) {
    Fixture& data = fixture();
    for (auto _ : state) {
        auto loaded = data.persistence->load();
        benchmark::DoNotOptimize(loaded);
    }
    report(state, [&data] {
        auto loaded = data.persistence->load();
        benchmark::DoNotOptimize(loaded);
    });
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

// The document being saved is already in memory; the figure is what saving adds to it.
void BM_SaveDocument(benchmark::State& state) {
    Fixture& data = fixture();
    for (auto _ : state) {
        data.persistence->save(data.document);
    }
    report(state, [&data] { data.persistence->save(data.document); });
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

// Where the time goes: the stages of a load and a save one by one.
void BM_StageReadFile(benchmark::State& state) {
    const fs::path file = fixture().folder / "DataStore.json";
    for (auto _ : state) {
        benchmark::DoNotOptimize(readFile(file));
    }
}
BENCHMARK(BM_StageReadFile)->Unit(benchmark::kMillisecond);

void BM_StageParseToTree(benchmark::State& state) {
    const std::string text = readFile(fixture().folder / "DataStore.json");
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}
BENCHMARK(BM_StageParseToTree)->Unit(benchmark::kMillisecond);

// The floor of any decoder built on this parser: tokens delivered to a handler that keeps none.
struct DiscardingHandler : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

void BM_StageTokenizeOnly(benchmark::State& state) {
    const std::string text = readFile(fixture().folder / "DataStore.json");
    for (auto _ : state) {
        DiscardingHandler handler;
        benchmark::DoNotOptimize(nlohmann::json::sax_parse(text, &handler));
    }
}
BENCHMARK(BM_StageTokenizeOnly)->Unit(benchmark::kMillisecond);

void BM_StageTreeIntoDocument(benchmark::State& state) {
    const nlohmann::json tree =
        nlohmann::json::parse(readFile(fixture().folder / "DataStore.json"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromJson<DataStore>(tree));
    }
}
BENCHMARK(BM_StageTreeIntoDocument)->Unit(benchmark::kMillisecond);

void BM_StageDocumentToTree(benchmark::State& state) {
    const DataStore& document = fixture().document;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toJson(document));
    }
}
BENCHMARK(BM_StageDocumentToTree)->Unit(benchmark::kMillisecond);

void BM_StageTreeToText(benchmark::State& state) {
    const nlohmann::json tree = toJson(fixture().document);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.dump(2));
    }
}
BENCHMARK(BM_StageTreeToText)->Unit(benchmark::kMillisecond);

void BM_StageWriteFile(benchmark::State& state) {
    const fs::path file = fixture().folder / "DataStore.json";
    const std::string text = readFile(file);
    for (auto _ : state) {
        writeFileAtomically(file, text);
    }
}
BENCHMARK(BM_StageWriteFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex
