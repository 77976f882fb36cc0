#pragma once

#include <glib.h>

#include <string>

namespace quillmere {

// A credential store failure as "credential store error: {cause}", naming what the user can
// do where the cause is known (no session bus, no Secret Service installed or running, a
// locked or missing keyring) and the system's message otherwise.
std::string store_error_text(const GError* error);

// The failure for an entry that exists but sits in a locked keyring.
std::string store_locked_text();

}  // namespace quillmere
