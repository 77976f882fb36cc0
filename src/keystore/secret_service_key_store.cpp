#include "keystore/api_key_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "core/version.hpp"
#include "glib/glib_ptr.hpp"
#include "keystore/secret_service_bus.hpp"
#include "keystore/store_error.hpp"

namespace quillmere {
namespace {

constexpr const char* kSchemaName = "com.vantoro.quillmere.ApiKey";
constexpr const char* kAttribute = "application";
constexpr const char* kLabel = "Quillmere API key";
constexpr const char* kContentType = "text/plain";

const SecretSchema* api_key_schema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = kSchemaName;
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {kAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &schema;
}

// version::kIdentifier is a view of a string literal, so its data is NUL-terminated.
const char* identifier() { return version::kIdentifier.data(); }

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// The application's entries, matched on the attribute alone: items of a locked collection do
// not match the schema name, so a search by schema would take a locked entry for none. The
// Secret Service is asked to unlock what it finds (through its own prompt, where one can
// appear); what stays locked is returned as such.
std::expected<ItemListPtr, KeyStoreError> find_entries(SecretSearchFlags flags) {
  GHashTablePtr attributes(secret_attributes_build(api_key_schema(), kAttribute, identifier(), nullptr));
  GError* raw_error = nullptr;
  ItemListPtr items(secret_service_search_sync(
      nullptr, nullptr, attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | flags), nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return items;
}

SecretItem* item_of(const GList* node) { return SECRET_ITEM(node->data); }

}  // namespace

std::expected<std::optional<std::string>, KeyStoreError> SecretServiceKeyStore::load() {
  if (auto reachable = check_secret_service_on_bus(); !reachable) return std::unexpected(reachable.error());
  auto items = find_entries(SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::unexpected(items.error());
  bool locked = false;
  for (const GList* node = items->get(); node != nullptr; node = node->next) {
    if (secret_item_get_locked(item_of(node))) {
      locked = true;
      continue;
    }
    const ValuePtr value(secret_item_get_secret(item_of(node)));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>{std::string(bytes, length)};
  }
  if (locked) return std::unexpected(store_locked_error());
  return std::optional<std::string>{};
}

std::expected<void, KeyStoreError> SecretServiceKeyStore::save(std::string_view key) {
  if (auto reachable = check_secret_service_on_bus(); !reachable) return std::unexpected(reachable.error());
  GError* raw_error = nullptr;
  if (key.empty()) {
    auto items = find_entries(SECRET_SEARCH_NONE);
    if (!items) return std::unexpected(items.error());
    bool locked = false;
    for (const GList* node = items->get(); node != nullptr && raw_error == nullptr; node = node->next) {
      if (secret_item_get_locked(item_of(node))) {
        locked = true;
      } else {
        secret_item_delete_sync(item_of(node), nullptr, &raw_error);
      }
    }
    if (raw_error == nullptr && locked) return std::unexpected(store_locked_error());
  } else {
    // The binary form keeps every byte, an embedded NUL included.
    ValuePtr value(secret_value_new(key.data(), static_cast<gssize>(key.size()), kContentType));
    secret_password_store_binary_sync(api_key_schema(), SECRET_COLLECTION_DEFAULT, kLabel, value.get(), nullptr,
                                      &raw_error, kAttribute, identifier(), nullptr);
  }
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return {};
}

}  // namespace quillmere
