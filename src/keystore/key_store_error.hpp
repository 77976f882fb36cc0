#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// What the user can do about a credential store failure, for the UI to say it in its own
// language: unlock the keyring, live without a store this session, or read the message.
enum class KeyStoreFailure : std::uint8_t { Locked, Unavailable, Failed };

// A credential store failure: its kind and the store's text ("credential store error: ...").
struct KeyStoreError {
  KeyStoreFailure kind;
  std::string message;

  friend bool operator==(const KeyStoreError&, const KeyStoreError&) = default;
};

}  // namespace quillmere
