#include "keystore/api_key_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "core/version.hpp"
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

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// The lookup answers nothing for an entry it cannot unlock, so a locked keyring would pass for
// "no key". This search, which neither unlocks nor prompts, tells the two apart.
std::expected<bool, std::string> entry_is_locked() {
  TablePtr attributes(secret_attributes_build(api_key_schema(), kAttribute, identifier(), nullptr));
  GError* raw_error = nullptr;
  ItemListPtr items(secret_service_search_sync(nullptr, api_key_schema(), attributes.get(), SECRET_SEARCH_ALL,
                                               nullptr, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error_text(error.get()));
  for (const GList* item = items.get(); item != nullptr; item = item->next) {
    if (secret_item_get_locked(SECRET_ITEM(item->data))) return true;
  }
  return false;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> SecretServiceKeyStore::load() {
  GError* raw_error = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(api_key_schema(), nullptr, &raw_error, kAttribute, identifier(),
                                                    nullptr));
  ErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error_text(error.get()));
  if (!value) {
    const auto locked = entry_is_locked();
    if (!locked) return std::unexpected(locked.error());
    if (*locked) return std::unexpected(store_locked_text());
    return std::optional<std::string>{};
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::optional<std::string>{std::string(bytes, length)};
}

std::expected<void, std::string> SecretServiceKeyStore::save(std::string_view key) {
  GError* raw_error = nullptr;
  if (key.empty()) {
    secret_password_clear_sync(api_key_schema(), nullptr, &raw_error, kAttribute, identifier(), nullptr);
  } else {
    // The binary form keeps every byte, an embedded NUL included.
    ValuePtr value(secret_value_new(key.data(), static_cast<gssize>(key.size()), kContentType));
    secret_password_store_binary_sync(api_key_schema(), SECRET_COLLECTION_DEFAULT, kLabel, value.get(), nullptr,
                                      &raw_error, kAttribute, identifier(), nullptr);
  }
  ErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error_text(error.get()));
  return {};
}

}  // namespace quillmere
