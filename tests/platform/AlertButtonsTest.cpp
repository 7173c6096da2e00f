/*
 * Checks by table which button of an alert counts as cancel: a title of "Cancel" wins even in
 * first place, otherwise the last of several does, and a lone "OK" or an empty list gives none.
 */
#include <gtest/gtest.h>

#include "platform/AlertButtons.h"

namespace orvex {
namespace {

TEST(AlertButtonsTest, TheCancelButtonIsTheOneTitledCancelElseTheLastOfSeveral) {
    const struct {
        std::vector<std::string> titles;
        std::optional<size_t> cancel;
    } cases[] = {
        {{"Allow", "Deny"}, 1},          {{"Allow Once", "Always Allow", "Deny"}, 2},
        {{"Always Allow", "Cancel"}, 1}, {{"Cancel", "Delete"}, 0},
        {{"OK"}, std::nullopt},          {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cancelButtonIndex(AlertRequest{"Question?", "", c.titles}), c.cancel)
            << c.titles.size();
    }
}

}  // namespace
}  // namespace orvex
