// `orvex simulate`'s script reader: any text either becomes a script or throws
// SimulationScriptError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "simulate/SimulationScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex::simulate;
    try {
        SimulationScript::parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const SimulationScriptError&) {
    }
    return 0;
}
