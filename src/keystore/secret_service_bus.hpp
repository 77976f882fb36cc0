#pragma once

#include <expected>
#include <string>

namespace quillmere {

// Asks the session bus whether a Secret Service provider runs there or can be started by it,
// so that a missing bus or provider is named at once instead of after D-Bus's activation
// time-out. Fails with the credential store error text.
[[nodiscard]] std::expected<void, std::string> check_secret_service_on_bus();

}  // namespace quillmere
