#include "commands/handlers.hpp"
#include "core/json/json_writer.hpp"
#include "keystore/api_key_store.hpp"

namespace quillmere::handlers {
namespace {

constexpr const char* kNoStore = "credential store error: no credential store available";

}  // namespace

Reply load_api_key(const CommandContext& context) {
  if (context.services.api_keys == nullptr) return Reply::reject(json_string(kNoStore));
  auto key = context.services.api_keys->load();
  if (!key) return Reply::reject(json_string(key.error()));
  return Reply::resolve(*key ? json_string(**key) : "null");
}

Reply save_api_key(const CommandContext& context) {
  auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  if (context.services.api_keys == nullptr) return Reply::reject(json_string(kNoStore));
  auto saved = context.services.api_keys->save(*api_key);
  if (!saved) return Reply::reject(json_string(saved.error()));
  return Reply::resolve("null");
}

}  // namespace quillmere::handlers
