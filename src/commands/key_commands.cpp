/*
 * Credential-store commands: each checks for a store, calls it, and maps a KeyStoreError to a
 * {"detail","keyStore"} rejection. The queued hooks run before a call joins the serial queue and
 * ask the store to supersede an earlier pending call.
 */
#include "commands/handlers.hpp"
#include "core/json/json_writer.hpp"
#include "keystore/api_key_store.hpp"

namespace quillmere::handlers {
namespace {

// Failed and any value outside the three enumerators both fall through to "failed".
const char* kind_name(KeyStoreFailure kind) {
  switch (kind) {
    case KeyStoreFailure::Locked: return "locked";
    case KeyStoreFailure::Unavailable: return "unavailable";
    case KeyStoreFailure::Failed: break;
  }
  return "failed";
}

// The rejection of a key command: {"detail": the store's text, "keyStore": its kind}.
Reply reject(const KeyStoreError& error) {
  JsonWriter w;
  w.begin_object().key("detail").string(error.message).key("keyStore").string(kind_name(error.kind)).end_object();
  return Reply::reject(std::move(w).take());
}

KeyStoreError no_store() {
  return {KeyStoreFailure::Unavailable, "credential store error: no credential store available"};
}

}  // namespace

Reply load_api_key(const CommandContext& context) {
  if (context.services.api_keys == nullptr) return reject(no_store());
  auto key = context.services.api_keys->load();
  if (!key) return reject(key.error());
  // load yields an optional key: a stored key resolves as a JSON string, no key as JSON null.
  return Reply::resolve(*key ? json_string(**key) : "null");
}

Reply save_api_key(const CommandContext& context) {
  auto api_key = context.args.text("apiKey");
  // The argument is checked before the store, so a missing apiKey reports the argument error even
  // when there is no store.
  if (!api_key) return api_key.error().reply();
  if (context.services.api_keys == nullptr) return reject(no_store());
  auto saved = context.services.api_keys->save(*api_key);
  if (!saved) return reject(saved.error());
  return Reply::resolve("null");
}

void load_api_key_queued(const CommandServices& services) {
  if (services.api_keys != nullptr) services.api_keys->supersede(KeyCall::Load);
}

void save_api_key_queued(const CommandServices& services) {
  if (services.api_keys != nullptr) services.api_keys->supersede(KeyCall::Save);
}

}  // namespace quillmere::handlers
