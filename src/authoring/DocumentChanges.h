#pragma once

#include <string>
#include <vector>

#include "model/DataStore.h"

namespace orvex {

// What an edit does to a document, one line per entity it adds, changes or removes
// ("add shortcut \"Greeting\""), entities matched by identifier; empty when the two are the
// same document.
std::vector<std::string> documentChanges(const DataStore& before, const DataStore& after);

}  // namespace orvex
