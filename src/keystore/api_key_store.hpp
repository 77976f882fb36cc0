#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "keystore/key_store_error.hpp"

namespace quillmere {

class CallStop;

// The two kinds of key command.
enum class KeyCall : std::uint8_t { Load, Save };

// Where the API key lives between runs: one entry of the application in the user's credential
// store. Failures come back as a KeyStoreError; nothing falls back to a file. Calls may block on
// the store (an unlock prompt) and must come from one worker at a time.
class ApiKeyStore {
 public:
  virtual ~ApiKeyStore() = default;

  // Called from any thread when a newer key command of kind `newer` has been queued. The call
  // under way, if the newer one makes it moot (any load; a save, for a newer save), is given up:
  // it ends at once with the superseded failure instead of holding the calls queued after it.
  virtual void supersede(KeyCall newer) { static_cast<void>(newer); }

  // The stored key exactly as saved, or nothing when no entry exists.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, KeyStoreError> load() = 0;

  // Stores the key exactly as given; "" removes the entry (absent already counts as done).
  [[nodiscard]] virtual std::expected<void, KeyStoreError> save(std::string_view key) = 0;
};

// The Secret Service (org.freedesktop.secrets) through libsecret. The schema and its one
// attribute are named after the application identifier. Each call talks to the service on a
// main context of its own, so that a call the service never answers can be given up.
class SecretServiceKeyStore final : public ApiKeyStore {
 public:
  std::expected<std::optional<std::string>, KeyStoreError> load() override;
  std::expected<void, KeyStoreError> save(std::string_view key) override;
  void supersede(KeyCall newer) override;

 private:
  class Running;

  std::mutex mutex_;
  // The call under way and its kind, guarded by mutex_.
  std::shared_ptr<CallStop> running_;
  KeyCall running_kind_ = KeyCall::Load;
};

}  // namespace quillmere
