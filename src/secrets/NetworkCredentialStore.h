#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/AnyCodable.h"
#include "secrets/SecretBackend.h"

namespace orvex {

// Keeps the password of a network action out of the document: the parameter "password" holds a
// secret marker, and the value lives in the secret back end.
struct NetworkCredentialStore {
    static constexpr std::string_view passwordParameter = "password";
    static constexpr std::string_view accountPrefix = "network-credential-";

    // Moves a plaintext "password" into the process-wide back end, leaving its marker; returns
    // whether the parameters changed. A value the back end cannot take stays where it is.
    static bool migrate(Parameters& data);
    static bool migrate(Parameters& data, SecretBackend& backend);

    // The credential the action should use, whether stored or still in plaintext.
    static std::optional<std::string> password(const Parameters& data);
    static std::optional<std::string> password(const Parameters& data, SecretBackend& backend);
};

}  // namespace orvex
