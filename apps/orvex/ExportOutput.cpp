#include "ExportOutput.h"

#include <cstdlib>
#include <iostream>

#include "DaemonClient.h"
#include "base/AtomicFile.h"

namespace orvex::cli {

void writeExportAnswer(const std::string& command, const nlohmann::json& answer,
                       const std::string& key, const std::string& output) {
    if (const auto& missing = answer.value("missing", nlohmann::json::array()); !missing.empty()) {
        // A partial file would look complete to whoever receives it.
        fail(command, "no shortcut is named '" + missing[0].get<std::string>() +
                          "' (`orvex shortcuts` lists them); nothing written");
    }
    const std::string text = answer.value(key, "");
    if (output == "-") {
        std::cout << text;
    } else {
        try {
            writeFileAtomically(output, text);
        } catch (const std::exception& error) {
            fail(command, error.what());
        }
        std::cerr << "Wrote " << output << "\n";
    }
    std::exit(kExitDone);
}

}  // namespace orvex::cli
