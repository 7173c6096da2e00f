/*
 * Loads the document a simulation plays against and later puts a changed one back in the same
 * place. Reading settles the path first, then checks, reads and decodes the file, and reports a
 * failure at any of those steps as SimulationDocumentError. The settled path stays in the object,
 * and write() depends on it.
 */
#include "simulate/SimulationDocument.h"

#include <system_error>

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "model/DocumentCodec.h"

namespace orvex::simulate {

namespace {

constexpr const char* kDocumentFileName = "DataStore.json";

std::filesystem::path documentFile(const std::filesystem::path& documentOrHome) {
    std::error_code error;
    // A path that does not exist is no directory either, so it comes back unchanged and the
    // caller's regular-file check reports it.
    if (!std::filesystem::is_directory(documentOrHome, error)) {
        return documentOrHome;
    }
    PathRoots roots;
    roots.dataHome = documentOrHome;
    return Paths(roots).documentFolder() / kDocumentFileName;
}

}  // namespace

SimulationDocument SimulationDocument::read(const std::filesystem::path& documentOrHome) {
    SimulationDocument document;
    document.file = documentFile(documentOrHome);
    std::error_code error;
    // A document reached through a link is written back to the file the link names, not over
    // the link itself.
    if (auto resolved = std::filesystem::canonical(document.file, error); !error) {
        document.file = std::move(resolved);
    }
    error.clear();
    // With an error code passed in, this answers false for a missing path instead of throwing, so
    // absent files and directories share one message.
    if (!std::filesystem::is_regular_file(document.file, error)) {
        throw SimulationDocumentError("no document at " + document.file.string());
    }
    std::string text;
    try {
        text = readFile(document.file);
    } catch (const FileError& failure) {
        throw SimulationDocumentError(failure.what());
    }
    if (text.empty()) {
        throw SimulationDocumentError("the document " + document.file.string() + " is empty");
    }
    try {
        document.store = decodeJsonText<DataStore>(text);
    } catch (const std::exception& failure) {
        throw SimulationDocumentError("the document " + document.file.string() +
                                      " cannot be read: " + failure.what());
    }
    return document;
}

void SimulationDocument::write(const DataStore& store) const {
    std::error_code error;
    // Read before the write, because the replacement would otherwise lose the old mode; if
    // status() fails, kPublicReadable is used.
    const std::filesystem::perms permissions =
        std::filesystem::status(file, error).permissions() & std::filesystem::perms::mask;
    writeFileAtomically(file, encodeJsonText(store), error ? kPublicReadable : permissions);
}

}  // namespace orvex::simulate
