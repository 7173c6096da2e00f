#pragma once

#include <string>
#include <vector>

namespace orvex {

class DataPersistence;
struct DataStore;

// The lines orvexd prints as it starts about the document it took: where it is and what it
// holds, or that there is none yet and where to put one, and how to choose a synced folder.
std::vector<std::string> documentBanner(const DataPersistence& persistence, const DataStore& store);

}  // namespace orvex
