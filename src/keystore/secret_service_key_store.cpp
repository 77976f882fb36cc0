/*
 * Implements the Secret Service key store. Each load or save first checks the bus, then builds a
 * SecretCall of its own and registers it through Running so that supersede() can stop it. It opens
 * a private service connection and runs every libsecret step through SecretCall::await, so a stop
 * ends whichever step is waiting. Both commands search by the application attribute. Load returns
 * the first unlocked match's value. Save stores a non-empty key, or deletes every unlocked match
 * for "". Matches that stay locked give the locked error when nothing else settles the command.
 */
#include "keystore/api_key_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "core/version.hpp"
#include "glib/glib_ptr.hpp"
#include "keystore/secret_call.hpp"
#include "keystore/secret_service_bus.hpp"
#include "keystore/store_error.hpp"

namespace quillmere {
namespace {

constexpr const char* kSchemaName = "com.vantoro.quillmere.ApiKey";
constexpr const char* kAttribute = "application";
constexpr const char* kLabel = "Quillmere API key";
constexpr const char* kContentType = "text/plain";

const SecretSchema* api_key_schema() {
  // A function-local static builds the schema once, on first use; the attribute slots it leaves
  // unset stay zeroed, which ends libsecret's attribute list after the one entry.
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

// A connection of this call's own to the Secret Service, made on the call's context.
std::expected<GObjectPtr<SecretService>, KeyStoreError> open_service(SecretCall& call) {
  auto opened = call.await([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancellable, done, slot);
  });
  if (!opened) return std::unexpected(opened.error());
  GError* raw_error = nullptr;
  // The finish call reads the result that await handed back; the service it returns is owned by
  // the GObjectPtr, and a failure leaves it null while the GError carries the cause.
  GObjectPtr<SecretService> service(secret_service_open_finish(opened->get(), &raw_error));
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return service;
}

// The application's entries, matched on the attribute alone: items of a locked collection do
// not match the schema name, so a search by schema would take a locked entry for none. The
// Secret Service is asked to unlock what it finds (through its own prompt, where one can
// appear); what stays locked is returned as such.
std::expected<ItemListPtr, KeyStoreError> find_entries(SecretCall& call, SecretService* service,
                                                       SecretSearchFlags flags) {
  GHashTablePtr attributes(secret_attributes_build(api_key_schema(), kAttribute, identifier(), nullptr));
  // SECRET_SEARCH_ALL returns every match rather than the first only, SECRET_SEARCH_UNLOCK asks
  // the service to unlock them, and `flags` adds secret loading for load and nothing for save,
  // which only deletes.
  const auto all = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | flags);
  auto found = call.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
    secret_service_search(service, nullptr, attributes.get(), all, cancellable, done, slot);
  });
  if (!found) return std::unexpected(found.error());
  GError* raw_error = nullptr;
  // ItemListFree releases the list and each item reference in it together, so item pointers taken
  // from it stay valid only while `items` lives.
  ItemListPtr items(secret_service_search_finish(service, found->get(), &raw_error));
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return items;
}

std::expected<void, KeyStoreError> delete_entry(SecretCall& call, SecretItem* item) {
  auto deleted = call.await([item](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
    secret_item_delete(item, cancellable, done, slot);
  });
  if (!deleted) return std::unexpected(deleted.error());
  GError* raw_error = nullptr;
  secret_item_delete_finish(item, deleted->get(), &raw_error);
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return {};
}

std::expected<void, KeyStoreError> store_entry(SecretCall& call, SecretService* service, std::string_view key) {
  GHashTablePtr attributes(secret_attributes_build(api_key_schema(), kAttribute, identifier(), nullptr));
  // The binary form keeps every byte, an embedded NUL included.
  ValuePtr value(secret_value_new(key.data(), static_cast<gssize>(key.size()), kContentType));
  auto stored = call.await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer slot) {
    // An item in the default collection with the same attributes is updated rather than
    // duplicated, so saving twice leaves one entry.
    secret_service_store(service, api_key_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, kLabel, value.get(),
                         cancellable, done, slot);
  });
  if (!stored) return std::unexpected(stored.error());
  GError* raw_error = nullptr;
  secret_service_store_finish(service, stored->get(), &raw_error);
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(store_error(error.get()));
  return {};
}

SecretItem* item_of(const GList* node) { return SECRET_ITEM(node->data); }

}  // namespace

// Makes a call the store's call under way for its lifetime, so that supersede() can stop it.
class SecretServiceKeyStore::Running {
 public:
  // Registration happens under the mutex, so supersede() on another thread sees either no call or
  // this one with its kind; a second call made at the same time would replace this registration.
  Running(SecretServiceKeyStore& store, const SecretCall& call, KeyCall kind) : store_(store) {
    std::lock_guard lock(store_.mutex_);
    store_.running_ = call.stopper();
    store_.running_kind_ = kind;
  }
  // Runs on every exit path, error returns included, so a supersede() after the call has ended
  // finds nothing to stop.
  ~Running() {
    std::lock_guard lock(store_.mutex_);
    store_.running_.reset();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  SecretServiceKeyStore& store_;
};

void SecretServiceKeyStore::supersede(KeyCall newer) {
  std::lock_guard lock(mutex_);
  // Example: a running Load is stopped by any newer command, and a running Save by a newer Save. A
  // running Save is not stopped by a newer Load, which waits until the save finishes.
  if (running_ && (running_kind_ == KeyCall::Load || newer == KeyCall::Save)) running_->stop();
}

std::expected<std::optional<std::string>, KeyStoreError> SecretServiceKeyStore::load() {
  // The bus check runs before a SecretCall exists, so a missing bus or provider fails at once and
  // is never registered for supersede().
  if (auto reachable = check_secret_service_on_bus(); !reachable) return std::unexpected(reachable.error());
  SecretCall call;
  // Declared after `call`, so it is destroyed first and clears the registration before the call's
  // context is torn down.
  const Running running(*this, call, KeyCall::Load);
  auto service = open_service(call);
  if (!service) return std::unexpected(service.error());
  auto items = find_entries(call, service->get(), SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::unexpected(items.error());
  bool locked = false;
  for (const GList* node = items->get(); node != nullptr; node = node->next) {
    // A locked match is remembered and skipped, so an unlocked match later in the list can still
    // supply the key.
    if (secret_item_get_locked(item_of(node))) {
      locked = true;
      continue;
    }
    const ValuePtr value(secret_item_get_secret(item_of(node)));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Built from pointer and length, so an embedded NUL survives, matching the binary form that
    // store_entry writes.
    return std::optional<std::string>{std::string(bytes, length)};
  }
  // Reached only when no unlocked match gave a value; a locked match means a key may exist but
  // cannot be read, so "no entry" would be wrong.
  if (locked) return std::unexpected(store_locked_error());
  return std::optional<std::string>{};
}

std::expected<void, KeyStoreError> SecretServiceKeyStore::save(std::string_view key) {
  if (auto reachable = check_secret_service_on_bus(); !reachable) return std::unexpected(reachable.error());
  SecretCall call;
  const Running running(*this, call, KeyCall::Save);
  auto service = open_service(call);
  if (!service) return std::unexpected(service.error());
  // A non-empty key goes straight to the store; the search and delete path below runs only for "".
  if (!key.empty()) return store_entry(call, service->get(), key);

  auto items = find_entries(call, service->get(), SECRET_SEARCH_NONE);
  if (!items) return std::unexpected(items.error());
  bool locked = false;
  for (const GList* node = items->get(); node != nullptr; node = node->next) {
    if (secret_item_get_locked(item_of(node))) {
      locked = true;
    } else if (auto deleted = delete_entry(call, item_of(node)); !deleted) {
      // The first failed delete ends the save; entries deleted before it stay deleted.
      return deleted;
    }
  }
  // Every unlocked match has been deleted by now, but locked ones remain, so the removal is
  // reported as not done.
  if (locked) return std::unexpected(store_locked_error());
  return {};
}

}  // namespace quillmere
