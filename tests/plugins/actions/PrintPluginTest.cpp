/*
 * Prints a small file through the plug-in and checks the job number it returns and the journal
 * line of the job. Refused parameters, missing files and an absent print service must come back as
 * failures with their exact messages.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/PrintPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PrintPluginTest : public DesktopPluginTest {
  protected:
    // Runs once the members below are built, so the path is ready; the file must exist, or the
    // plug-in would refuse it.
    void SetUp() override { std::ofstream(file) << "%PDF-1.4\n"; }

    testing::TemporaryHome home;
    std::filesystem::path file = home / "report.pdf";
    PrintPlugin plugin;
};

TEST_F(PrintPluginTest, AFileGoesToTheQueueAndTheJobNumberIsTheResult) {
    // The result is the job number as text. Both runs use the same desktop, so the second job is
    // number 2.
    EXPECT_EQ(run(plugin, {{"path", file.string()}}), PluginResult::success("1"));
    EXPECT_EQ(run(plugin, {{"path", file.string()}, {"printer", "Lab"}, {"copies", 3}}),
              PluginResult::success("2"));
    // Left out, "copies" becomes 1 and "printer" an empty name, while the title is the file's name
    // without its folder.
    const std::string printed = "printed {\"copies\":1,\"file\":\"" + file.string() +
                                "\",\"printer\":\"\",\"title\":\"report.pdf\"}";
    EXPECT_THAT(journal({"printed"}),
                ElementsAre(printed, "printed {\"copies\":3,\"file\":\"" + file.string() +
                                         "\",\"printer\":\"Lab\",\"title\":\"report.pdf\"}"));
}

TEST_F(PrintPluginTest, BadParametersAndMissingFilesPrintNothing) {
    const std::string missing = (home / "gone.pdf").string();
    // An empty printer name is refused when given, although leaving it out is fine. The home
    // folder exists, but it is a folder, so it gets the same message as a missing file.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"path\" is missing"},
        {{{"path", "report.pdf"}}, "The parameter \"path\" must be an absolute path"},
        {{{"path", file.string()}, {"copies", 0}},
         "The parameter \"copies\" must be a whole number from 1 to 999"},
        {{{"path", file.string()}, {"printer", ""}}, "The parameter \"printer\" is empty"},
        {{{"path", missing}}, "There is no file at " + missing},
        {{{"path", home.root().string()}}, "There is no file at " + home.root().string()},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"printed"}), IsEmpty());
    // The file is the one that printed before, so this failure can only come from the replaced
    // service, whose text is passed on unchanged.
    auto noCups = std::make_shared<Platform>(*platform);
    noCups->printService = unavailablePrintService("CUPS is not running");
    platform = noCups;
    EXPECT_EQ(run(plugin, {{"path", file.string()}}), PluginResult::failure("CUPS is not running"));
}

}  // namespace
}  // namespace orvex
