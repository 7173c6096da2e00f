#pragma once

#include <cstddef>
#include <functional>

#include "model/DataStore.h"

namespace orvex {

// Takes plug-in credentials out of a document before it is written anywhere, leaving markers,
// and says how many stay in plaintext because the secret store did not take them. The engine
// supplies it; persistence cannot know the plug-ins' parameters.
using SecretMigration = std::function<size_t(DataStore&)>;

}  // namespace orvex
