#pragma once

#include <glib.h>

#include <string>

namespace quillmere {

// A credential store failure as "credential store error: {cause}", naming what the user can
// do where the cause is known (no Secret Service installed or running, one that did not answer
// in time, a locked or missing keyring) and the system's message otherwise.
std::string store_error_text(const GError* error);

// The failure to reach the session bus at all, with the system's message.
std::string store_no_bus_text(const GError* error);

// The failure for a session bus where no Secret Service runs and none can be started.
std::string store_no_provider_text();

// The failure for an entry that exists but sits in a locked keyring.
std::string store_locked_text();

}  // namespace quillmere
