#include "coach/manual/CoachManualLibrary.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/UndecodableFile.h"
#include "base/Utf8.h"

namespace orvex {
namespace {

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

CoachManualLibrary::CoachManualLibrary(const Paths& paths, Clock& clock)
    : libraryDirectory_(paths.skillsAndManualsFolder() / "CoachManuals"), clock_(clock) {
    std::error_code ignored;
    std::filesystem::create_directories(libraryDirectory_, ignored);
    load();
}

void CoachManualLibrary::load() {
    std::string text;
    try {
        text = readFile(manifestURL());
    } catch (const FileError&) {
        return;
    }
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    bool undecodable = !manifest.is_array();
    if (!undecodable) {
        for (const nlohmann::json& entry : manifest) {
            const auto package = Package::fromJson(entry);
            if (!package) {
                undecodable = true;
                continue;
            }
            std::error_code error;
            if (std::filesystem::is_regular_file(libraryDirectory_ / package->storedFileName,
                                                 error)) {
                packages_.push_back(*package);
            }
        }
    }
    // The next save writes only the packages read here; what could not be read is kept aside
    // rather than written over.
    if (undecodable) {
        setAsideUndecodableFile(manifestURL(), "not a list of manual packages",
                                "CoachManualLibrary");
    }
}

void CoachManualLibrary::saveManifest() const {
    nlohmann::json manifest = nlohmann::json::array();
    for (const Package& package : packages_) {
        manifest.push_back(package.toJson());
    }
    try {
        writeFileAtomically(manifestURL(), manifest.dump());
    } catch (const FileError&) {
    }
}

CoachManualLibrary::Package CoachManualLibrary::addManual(
    const std::filesystem::path& file, const std::optional<std::string>& title,
    const std::optional<std::string>& sourceLabel) {
    const std::string extension =
        file.has_extension() ? file.extension().string().substr(1) : std::string();
    if (lowered(extension) == "pdf") {
        throw CoachManualLibraryError::unsupportedFormat(kPdfSentence);
    }
    // A file that cannot be opened says so with the system's reason rather than blaming its
    // format.
    const std::string text = readFile(file);
    if (text.empty() || !isValidUtf8(text)) {
        throw CoachManualLibraryError::unsupportedFormat(extension);
    }
    if (isBlank(text)) {
        throw CoachManualLibraryError::emptyFile();
    }
    Package package{Uuid::random(), title.value_or(file.stem().string()),
                    sourceLabel.value_or(file.filename().string()),
                    Uuid::random().string() + ".txt", clock_.wallNow()};
    writeFileAtomically(libraryDirectory_ / package.storedFileName, text);
    packages_.insert(packages_.begin(), package);
    saveManifest();
    onDidChange.emit();
    return package;
}

void CoachManualLibrary::remove(const Package& package) {
    std::erase_if(packages_, [&package](const Package& kept) { return kept.id == package.id; });
    std::error_code ignored;
    std::filesystem::remove(libraryDirectory_ / package.storedFileName, ignored);
    saveManifest();
    onDidChange.emit();
}

std::string CoachManualLibrary::appended(const std::string& base) const {
    std::string blocks;
    for (const Package& package : packages_) {
        std::string text;
        try {
            text = readFile(libraryDirectory_ / package.storedFileName);
        } catch (const FileError&) {
            continue;
        }
        if (text.empty() || !isValidUtf8(text)) {
            continue;
        }
        if (!blocks.empty()) {
            blocks += "\n\n";
        }
        blocks += "--- REFERENCE MANUAL: " + package.title + " (" + package.sourceLabel +
                  ") ---\n\n" + text + "\n\n--- END REFERENCE: " + package.title + " ---";
    }
    return blocks.empty() ? base : base + "\n\n" + blocks;
}

}  // namespace orvex
