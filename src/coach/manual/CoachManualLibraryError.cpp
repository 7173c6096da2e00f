#include "coach/manual/CoachManualLibraryError.h"

namespace orvex {

CoachManualLibraryError CoachManualLibraryError::unsupportedFormat(const std::string& format) {
    return {Kind::unsupportedFormat, format,
            "Unsupported format “" + format + "”. Use .md, .markdown, or .txt."};
}

CoachManualLibraryError CoachManualLibraryError::emptyFile() {
    return {Kind::emptyFile, "", "That file appears to be empty."};
}

}  // namespace orvex
