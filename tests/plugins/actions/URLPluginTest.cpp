/*
 * Checks that the URL plug-in hands an address unchanged to the desktop's opener, and that a
 * missing, empty or scheme-less address fails before anything is opened.
 */
#include <gmock/gmock.h>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/URLPlugin.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;

class URLPluginTest : public DesktopPluginTest {
  protected:
    URLPlugin plugin;
};

TEST_F(URLPluginTest, OpensTheLinkWithItsDefaultHandler) {
    EXPECT_EQ(run(plugin, {{"url", "https://example.org/a?b=c"}}), PluginResult::done());
    EXPECT_EQ(run(plugin, {{"url", "mailto:someone@example.org"}}), PluginResult::done());
    EXPECT_THAT(journal({"open-url"}), ElementsAre("open-url https://example.org/a?b=c",
                                                   "open-url mailto:someone@example.org"));
}

TEST_F(URLPluginTest, ALinkWithoutASchemeFailsWithoutQuotingIt) {
    // The message is fixed text without the rejected address, because an address can carry a
    // secret, as the token in the third case below shows.
    const std::string noScheme =
        "The parameter \"url\" must be an address that starts with its scheme, such as https://";
    // A scheme has to begin with a letter and cannot contain a space, so "1http" and "ht tp" count
    // as no scheme even though "://" follows. The mailto address above shows that the slashes
    // themselves are not required.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"url\" is missing"},
        {{{"url", ""}}, "The parameter \"url\" is empty"},
        {{{"url", "example.org/?token=s3cret"}}, noScheme},
        {{{"url", "1http://x"}}, noScheme},
        {{{"url", "ht tp://x"}}, noScheme},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_TRUE(journal({"open-url"}).empty());
}

}  // namespace
}  // namespace orvex
