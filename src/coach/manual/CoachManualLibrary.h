#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "coach/manual/CoachManualLibraryError.h"
#include "coach/manual/CoachManualPackage.h"
#include "platform/EventChannel.h"

namespace orvex {

// The manuals the user gives the coach beside its base manual: Markdown or text files kept in
// "Orvex Pro/CoachManuals" under the data home, listed in "manifest.json" there, newest first.
// Their texts follow the base manual in a frame that names each one, so that the coach's model
// can tell the manuals apart.
//
// Threads: the list is interface state; use a library from one thread (the host's interface or
// main thread), where onDidChange is emitted synchronously after every add and remove.
class CoachManualLibrary {
  public:
    using Package = CoachManualPackage;
    // The name hosts forward the change under.
    static constexpr const char* kDidChangeNotification = "oxCoachManualLibraryDidChange";
    static constexpr const char* kPdfSentence =
        "PDF import is not supported yet. Export or save as plain text or Markdown.";

    // Creates the library's folder when it is missing and reads the manifest.
    explicit CoachManualLibrary(const Paths& paths, Clock& clock = SystemClock::instance());

    const std::vector<Package>& packages() const { return packages_; }
    std::vector<Package> activePackages() const { return packages_; }
    const std::filesystem::path& libraryDirectory() const { return libraryDirectory_; }
    std::filesystem::path manifestURL() const { return libraryDirectory_ / "manifest.json"; }

    // Imports a text file of any extension but PDF, whole, as UTF-8. `title` defaults to the
    // file's name without its extension and `sourceLabel` to its name. Throws
    // CoachManualLibraryError for a PDF, a file that is not UTF-8 text or holds only white space,
    // and FileError when the file cannot be read or its copy cannot be written.
    Package addManual(const std::filesystem::path& file,
                      const std::optional<std::string>& title = std::nullopt,
                      const std::optional<std::string>& sourceLabel = std::nullopt);
    // Removes the package with the same id and its text.
    void remove(const Package& package);

    // `base`, then each package's text in its frame, in list order; packages whose text is gone
    // or empty are left out.
    std::string appended(const std::string& base) const;

    EventChannel<> onDidChange;

  private:
    void load();
    // Failures are left silent: the texts are on disk, and the next save writes the list again.
    void saveManifest() const;

    std::filesystem::path libraryDirectory_;
    Clock& clock_;
    std::vector<Package> packages_;
};

}  // namespace orvex
