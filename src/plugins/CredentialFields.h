#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/Action.h"

namespace orvex {

// The action parameter that holds a kind's credential, and the account namespace its values are
// kept under in the secret store.
struct CredentialField {
    std::string_view pluginClass;
    std::string_view parameter;
    std::string_view accountPrefix;
};

// The credential parameter of actions of `pluginClass`; nothing for kinds that hold none.
const CredentialField* credentialFieldOf(std::string_view pluginClass);

// Calls `visit` with the text of every credential parameter of `actions` that holds text.
void forEachCredentialText(
    const std::vector<Action>& actions,
    const std::function<void(const std::string& text, const CredentialField& field)>& visit);

// The secret-store accounts that the credential markers of `actions` name, within each kind's
// own namespace.
std::set<std::string> credentialAccounts(const std::vector<Action>& actions);

}  // namespace orvex
