#pragma once

#include <expected>
#include <string>

#include "keystore/key_store_error.hpp"

namespace quillmere {

// Asks the session bus whether a Secret Service provider runs there or can be started by it,
// so that a missing bus or provider is named at once instead of after D-Bus's activation
// time-out. Fails with the credential store error.
[[nodiscard]] std::expected<void, KeyStoreError> check_secret_service_on_bus();

}  // namespace quillmere
