/*
 * Checks on the session bus, before any libsecret call, whether a Secret Service provider can be
 * reached, by asking the bus daemon itself with blocking calls. check_secret_service_on_bus
 * connects to the session bus and asks NameHasOwner first. Only when that answers false does it
 * ask ListActivatableNames. A failed connection becomes the no-bus error, a failed daemon call
 * goes through store_error, and a name that is neither owned nor activatable becomes the
 * no-provider error.
 */
#include "keystore/secret_service_bus.hpp"

#include <gio/gio.h>

#include <string_view>

#include "glib/glib_ptr.hpp"
#include "keystore/store_error.hpp"

namespace quillmere {
namespace {

constexpr std::string_view kSecretServiceName = "org.freedesktop.secrets";

// One call to the bus daemon itself; `parameters` may be floating and is consumed.
std::expected<GVariantPtr, KeyStoreError> ask_bus(GDBusConnection* bus, const char* method, GVariant* parameters,
                                                  const char* reply_type) {
  GError* raw_error = nullptr;
  // GDBus checks the reply against reply_type and fails the call on a mismatch, so the readers
  // below can unpack it without checking types themselves; a timeout of -1 uses the connection's
  // default.
  GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", method, parameters,
                                                G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                &raw_error));
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return reply;
}

std::expected<bool, KeyStoreError> name_has_owner(GDBusConnection* bus) {
  auto reply = ask_bus(bus, "NameHasOwner", g_variant_new("(s)", kSecretServiceName.data()), "(b)");
  if (!reply) return std::unexpected(reply.error());
  gboolean owned = FALSE;
  g_variant_get(reply->get(), "(b)", &owned);
  return owned != FALSE;
}

std::expected<bool, KeyStoreError> name_is_activatable(GDBusConnection* bus) {
  auto reply = ask_bus(bus, "ListActivatableNames", nullptr, "(as)");
  if (!reply) return std::unexpected(reply.error());
  GVariantPtr names(g_variant_get_child_value(reply->get(), 0));
  const gsize count = g_variant_n_children(names.get());
  for (gsize i = 0; i < count; ++i) {
    const gchar* name = nullptr;
    g_variant_get_child(names.get(), i, "&s", &name);
    // A string_view compared with a C string compares contents, not pointers; the null check comes
    // first so no null pointer is ever read.
    if (name != nullptr && name == kSecretServiceName) return true;
  }
  return false;
}

}  // namespace

std::expected<void, KeyStoreError> check_secret_service_on_bus() {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_no_bus_error(error.get()));
  auto owned = name_has_owner(bus.get());
  if (!owned) return std::unexpected(owned.error());
  // An owned name is enough, so a running provider costs one round trip; the activatable list is
  // fetched only when nobody owns the name.
  if (*owned) return {};
  auto activatable = name_is_activatable(bus.get());
  if (!activatable) return std::unexpected(activatable.error());
  if (*activatable) return {};
  return std::unexpected(store_no_provider_error());
}

}  // namespace quillmere
