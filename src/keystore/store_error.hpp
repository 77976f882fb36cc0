#pragma once

#include <glib.h>

#include "keystore/key_store_error.hpp"

namespace quillmere {

// A credential store failure with the text "credential store error: {cause}", naming what the
// user can do where the cause is known (no Secret Service installed or running, one that did
// not answer in time, a locked or missing keyring) and the system's message otherwise. The
// kind of every failure is decided here.
KeyStoreError store_error(const GError* error);

// The failure to reach the session bus at all, with the system's message.
KeyStoreError store_no_bus_error(const GError* error);

// The failure for a session bus where no Secret Service runs and none can be started.
KeyStoreError store_no_provider_error();

// The failure for an entry that exists but sits in a locked keyring.
KeyStoreError store_locked_error();

// The failure of a call given up for a newer key command.
KeyStoreError store_superseded_error();

}  // namespace quillmere
