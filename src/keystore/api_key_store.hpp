#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "keystore/key_store_error.hpp"

namespace quillmere {

// Where the API key lives between runs: one entry of the application in the user's credential
// store. Failures come back as a KeyStoreError; nothing falls back to a file. Calls may block on the store and must come from one worker at a time.
class ApiKeyStore {
 public:
  virtual ~ApiKeyStore() = default;

  // The stored key exactly as saved, or nothing when no entry exists.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, KeyStoreError> load() = 0;

  // Stores the key exactly as given; "" removes the entry (absent already counts as done).
  [[nodiscard]] virtual std::expected<void, KeyStoreError> save(std::string_view key) = 0;
};

// The Secret Service (org.freedesktop.secrets) through libsecret. The schema and its one
// attribute are named after the application identifier.
class SecretServiceKeyStore final : public ApiKeyStore {
 public:
  std::expected<std::optional<std::string>, KeyStoreError> load() override;
  std::expected<void, KeyStoreError> save(std::string_view key) override;
};

}  // namespace quillmere
