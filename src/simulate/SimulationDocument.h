#pragma once

#include <filesystem>
#include <stdexcept>

#include "model/DataStore.h"

namespace orvex::simulate {

// The document could not be found or read; the message says which file and why.
class SimulationDocumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The user's document a simulation plays against, and the file it came from.
struct SimulationDocument {
    std::filesystem::path file;
    DataStore store;

    // `documentOrHome` is a document file, or a data home whose "Orvex2" folder holds
    // "DataStore.json". Only reads. Unlike the engine's start-up load, which treats an unreadable
    // document as absent and starts empty, a missing, empty or undecodable file is an error here:
    // simulating an empty document would only show nothing happening.
    static SimulationDocument read(const std::filesystem::path& documentOrHome);

    // Replaces the file with `store`, atomically, keeping its permissions. Throws FileError.
    void write(const DataStore& store) const;
};

}  // namespace orvex::simulate
