/*
 * Builds every KeyStoreError the key store returns, each carrying the text "credential store
 * error: " followed by its cause. from_gerror maps a GError by domain and code onto a failure kind
 * and a cause that tells the user what to do. An unrecognised error keeps the GError's own message
 * as Failed. The remaining builders return fixed failures for cases decided outside this mapping,
 * such as a missing bus or provider, a locked entry and a superseded call.
 */
#include "keystore/store_error.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <string>
#include <string_view>

namespace quillmere {
namespace {

constexpr const char* kNotRunning =
    "no Secret Service is running (install and start gnome-keyring or another Secret Service provider)";
constexpr const char* kNotInstalled =
    "no Secret Service is installed (install gnome-keyring or another Secret Service provider)";
constexpr const char* kLocked =
    "the keyring is locked (unlock it, for example by logging in to the desktop session or with Seahorse)";
constexpr const char* kNoKeyring =
    "the default keyring does not exist or could not be unlocked here (create or unlock it, for example with "
    "Seahorse)";
constexpr const char* kSuperseded = "the call was given up for a newer one";
constexpr const char* kNoAnswer =
    "the Secret Service did not answer in time (try again; if this keeps happening, restart gnome-keyring or the "
    "other Secret Service provider)";

// Example: failure(Locked, kLocked) gives kind Locked and the message "credential store error: the
// keyring is locked (...)".
KeyStoreError failure(KeyStoreFailure kind, std::string_view cause) {
  return {kind, std::string("credential store error: ").append(cause)};
}

KeyStoreError from_gerror(const GError& error) {
  using enum KeyStoreFailure;
  // Checked before the D-Bus domain, so a GIO timeout and the three D-Bus no-answer codes end in
  // the same text.
  if (error.domain == G_IO_ERROR && error.code == G_IO_ERROR_TIMED_OUT) return failure(Failed, kNoAnswer);
  if (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED) return failure(Locked, kLocked);
  if (error.domain == G_DBUS_ERROR) {
    switch (error.code) {
      // The bus knows no provider it could start, so this reads as none installed; the spawn codes
      // below mean activation was tried and failed, so they read as not running.
      case G_DBUS_ERROR_SERVICE_UNKNOWN: return failure(Unavailable, kNotInstalled);
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
      case G_DBUS_ERROR_NO_SERVER:
        return failure(Unavailable, kNotRunning);
      // The object path asked for does not exist, which is reported as a missing default keyring.
      case G_DBUS_ERROR_UNKNOWN_OBJECT: return failure(Failed, kNoKeyring);
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
        return failure(Failed, kNoAnswer);
      default: break;
    }
  }
  // The default of the switch falls through to here too, so any unlisted D-Bus code keeps its own
  // message.
  return failure(Failed, error.message);
}

}  // namespace

KeyStoreError store_error(const GError* error) {
  // A null error still yields a Failed error, with a fixed cause, rather than dereferencing it.
  return error != nullptr ? from_gerror(*error) : failure(KeyStoreFailure::Failed, "unknown failure");
}

KeyStoreError store_no_bus_error(const GError* error) {
  return failure(KeyStoreFailure::Unavailable,
                 std::string("no D-Bus session bus is running, so no Secret Service can be reached (") +
                     (error != nullptr ? error->message : "unknown failure") + ")");
}

KeyStoreError store_no_provider_error() { return failure(KeyStoreFailure::Unavailable, kNotInstalled); }

KeyStoreError store_locked_error() { return failure(KeyStoreFailure::Locked, kLocked); }

// A superseded call has no kind of its own: it shares Failed and differs from other failures only
// in its message.
KeyStoreError store_superseded_error() { return failure(KeyStoreFailure::Failed, kSuperseded); }

}  // namespace quillmere
