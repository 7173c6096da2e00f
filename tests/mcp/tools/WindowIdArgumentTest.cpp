#include "mcp/tools/InterfaceToolTest.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class WindowIdArgumentTest : public testing::InterfaceToolTest {};

// An id that is not a whole number in the ids' range is refused by every tool that takes one,
// before anything is done: read as a nearby id it would act on another window.
TEST_F(WindowIdArgumentTest, EveryToolRefusesAValueThatCannotBeAWindowId) {
    const std::vector<json> values = {draft + 0.7, std::to_string(draft), -1, 1e30, true};
    const std::vector<std::pair<std::string, json>> tools = {
        {"move_window", {{"x", 5}}},
        {"focus_window", json::object()},
        {"tile_window", {{"position", "left"}}},
        {"click", {{"x", 5}, {"y", 5}}},
        {"screenshot", json::object()},
        {"compare_screenshots", {{"mode", "snapshot"}}},
    };
    for (const auto& [tool, base] : tools) {
        for (const json& value : values) {
            json arguments = base;
            arguments["window_id"] = value;
            EXPECT_EQ(outcome(tool, arguments),
                      "INVALID_ARGS: window_id must be a window id from get_windows (a whole "
                      "number), not " +
                          value.dump())
                << tool << " " << value.dump();
        }
    }
    EXPECT_TRUE(desktop->journal().of<fake::journal::WindowFrameSet>().empty());
    EXPECT_TRUE(desktop->journal().of<fake::journal::MousePosted>().empty());

    // The same id written as a real names the window.
    EXPECT_EQ(jsonOf("move_window", {{"window_id", double(draft)}, {"x", 5}})["window_id"], draft);
}

}  // namespace
}  // namespace orvex::mcp
