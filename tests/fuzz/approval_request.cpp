// The approval broker's reading of one request line and the prompt it leads to. The input's
// first two bytes choose the buttons that answer the alert and its confirmation, so that
// "Always Allow" writes whatever tool name the request carried into the policy file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/LoopDriver.h"
#include "base/SystemLog.h"
#include "mcp/bridge/MCPApprovalService.h"
#include "platform/AlertPresenter.h"
#include "support/TemporaryHome.h"

namespace {

using namespace orvex;
using namespace orvex::mcp;

class ChosenButtons final : public AlertPresenter {
  public:
    void present(const AlertRequest& request,
                 std::function<void(const AlertResponse&)> onAnswered) override {
        const std::size_t choice = choices.empty() ? 0 : choices.front();
        if (!choices.empty()) {
            choices.erase(choices.begin());
        }
        AlertResponse response;
        if (choice < request.buttonTitles.size()) {
            response.buttonIndex = choice;
        }
        onAnswered(response);
    }
    std::string choices;
};

struct Harness {
    Harness() {
        SystemLog::setSink([](std::string_view) {});
    }

    orvex::testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<ChosenButtons> presenter = std::make_shared<ChosenButtons>();
    MCPApprovalService service{loop, presenter, home.root()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* harness = new Harness;
    std::string input(reinterpret_cast<const char*>(data), size);
    harness->presenter->choices.clear();
    for (std::size_t index = 0; index < 2 && index < input.size(); ++index) {
        harness->presenter->choices.push_back(static_cast<char>(input[index] % 4));
    }
    input.erase(0, 2);
    const auto request = MCPApprovalService::readRequest({input, false});
    if (request) {
        harness->service.ask(*request, [](MCPApprovalResponse) {});
        harness->driver.runUntilIdle();
    }
    return 0;
}
