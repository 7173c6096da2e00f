/*
 * Finds the credentials that actions refer to. A fixed table ties a plugin class to its credential
 * parameter and account prefix. The lookup by class drives the walk over the actions, which hands
 * each credential text to a visitor, and the account collection is such a visitor.
 */
#include "plugins/CredentialFields.h"

#include "plugins/PluginClassNames.h"
#include "plugins/actions/WebAPIPlugin.h"
#include "secrets/AIActionKeyStore.h"
#include "secrets/CredentialParameters.h"
#include "secrets/NetworkCredentialStore.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

constexpr CredentialField kCredentialFields[] = {
    {plugin_class::aiAction, AIActionKeyStore::apiKeyParameter, AIActionKeyStore::accountPrefix},
    {plugin_class::network, NetworkCredentialStore::passwordParameter,
     NetworkCredentialStore::accountPrefix},
    {plugin_class::webAPI, WebAPIPlugin::credentialParameter,
     WebAPIPlugin::credentialAccountPrefix},
};

}  // namespace

// The pointer leads into the static table, so it stays valid and the caller never frees it.
const CredentialField* credentialFieldOf(std::string_view pluginClass) {
    for (const CredentialField& field : kCredentialFields) {
        if (field.pluginClass == pluginClass) {
            return &field;
        }
    }
    return nullptr;
}

void forEachCredentialText(
    const std::vector<Action>& actions,
    const std::function<void(const std::string& text, const CredentialField& field)>& visit) {
    for (const Action& action : actions) {
        const CredentialField* field = credentialFieldOf(action.pluginClass);
        if (field == nullptr) {
            continue;
        }
        // A missing parameter, or one that holds something other than text, is skipped without an
        // error.
        const auto found = action.params.find(std::string(field->parameter));
        if (found != action.params.end()) {
            if (const std::string* text = found->second.stringValue()) {
                visit(*text, *field);
            }
        }
    }
}

std::set<std::string> credentialAccounts(const std::vector<Action>& actions) {
    std::set<std::string> accounts;
    forEachCredentialText(actions, [&accounts](const std::string& text,
                                               const CredentialField& field) {
        // Text that yields no account is passed over. The prefix check keeps an action of one kind
        // from naming an account of another, and the set merges repeated accounts.
        if (auto account = SecretMarker::account(text);
            account && CredentialParameters::isAccountInNamespace(*account, field.accountPrefix)) {
            accounts.insert(*account);
        }
    });
    return accounts;
}

}  // namespace orvex
