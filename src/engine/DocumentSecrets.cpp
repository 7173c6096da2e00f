/*
 * Moves the credentials held in a document's actions into a secret store, and counts those still
 * in plaintext. The plugin class selects the migration, which works on the action's parameters in
 * place; actions of other classes are left alone.
 */
#include "engine/DocumentSecrets.h"

#include "plugins/CredentialFields.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/WebAPIPlugin.h"
#include "secrets/AIActionKeyStore.h"
#include "secrets/CredentialParameters.h"
#include "secrets/NetworkCredentialStore.h"
#include "secrets/SecretMarker.h"

namespace orvex {

bool migrateDocumentSecrets(DataStore& store, SecretBackend& secrets) {
    bool changed = false;
    for (Action& action : store.actions) {
        if (action.pluginClass == plugin_class::aiAction) {
            // The call stands to the left of `||` so that it runs for every action. With `changed`
            // first, short-circuiting would skip every migration after the first one that changed
            // something. The branches below keep the same order.
            changed = AIActionKeyStore::migrate(action.params, secrets) || changed;
        } else if (action.pluginClass == plugin_class::network) {
            changed = NetworkCredentialStore::migrate(action.params, secrets) || changed;
        } else if (action.pluginClass == plugin_class::webAPI) {
            changed =
                CredentialParameters::migrate(action.params, WebAPIPlugin::credentialParameter,
                                              WebAPIPlugin::credentialAccountPrefix, secrets) ||
                changed;
        }
    }
    return changed;
}

size_t countPlaintextSecrets(const DataStore& store) {
    size_t count = 0;
    forEachCredentialText(store.actions, [&count](const std::string& text, const CredentialField&) {
        if (SecretMarker::isPlaintextSecret(text)) {
            ++count;
        }
    });
    return count;
}

}  // namespace orvex
