// Reading a 500-element accessibility tree (role, name, bounds and states) of a GTK 3
// application on a private desktop: in bulk, as the service reads trees, and element by element
// through the interface, as a client without bulk reads would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "support/DesktopSession.h"

namespace orvex {
namespace {

struct Desktop {
    testing::DesktopSession session{true};
    std::unique_ptr<testing::PipedProcess> app = session.startTestApp("Tree", 480);
    std::shared_ptr<AtspiAccessibility> accessibility =
        std::make_shared<AtspiAccessibility>(std::make_shared<GlibLoopThread>());
    ElementId root = 0;

    Desktop() {
        // The application registers on the accessibility bus shortly after its window shows.
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (auto found = accessibility->applicationElement(app->pid())) {
                root = *found;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("the test application did not register");
    }
};

Desktop& desktop() {
    static Desktop shared;
    return shared;
}

void BM_AtspiTreeInBulk(benchmark::State& state) {
    Desktop& d = desktop();
    size_t elements = 0;
    for (auto _ : state) {
        elements = accessibilityTree(*d.accessibility, d.root, 64, 10000).size();
    }
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_AtspiTreeInBulk)->Unit(benchmark::kMillisecond);

void BM_AtspiTreeElementByElement(benchmark::State& state) {
    Desktop& d = desktop();
    size_t elements = 0;
    for (auto _ : state) {
        elements = accessibilityTreeByElement(*d.accessibility, d.root, 64, 10000).size();
    }
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_AtspiTreeElementByElement)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvex
