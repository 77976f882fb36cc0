#pragma once

#include <gio/gio.h>

#include <atomic>
#include <expected>
#include <memory>

#include "glib/glib_ptr.hpp"
#include "keystore/key_store_error.hpp"
#include "keystore/store_error.hpp"

namespace quillmere {

// Ends a SecretCall from another thread. Stays valid after the call has ended.
class CallStop {
 public:
  explicit CallStop(GMainContext* context);
  ~CallStop();
  CallStop(const CallStop&) = delete;
  CallStop& operator=(const CallStop&) = delete;

  // Thread-safe; the call sees it at once, even while it waits for the service.
  void stop();
  bool stopped() const { return stopped_.load(); }

 private:
  GMainContext* context_;  // a reference of our own
  std::atomic<bool> stopped_{false};
};

// One call to the Secret Service on the calling thread. libsecret's asynchronous operations
// run on a main context of the call's own, which this thread iterates only while it waits for
// them, so an operation that never ends (libsecret can leave a task unreturned after a
// dismissed unlock prompt) holds nothing but this call, and a stopped call returns at once.
class SecretCall {
 public:
  SecretCall();
  ~SecretCall();
  SecretCall(const SecretCall&) = delete;
  SecretCall& operator=(const SecretCall&) = delete;

  const std::shared_ptr<CallStop>& stopper() const { return stop_; }

  // Starts an operation with start(cancellable, callback, user_data) and waits for its result.
  // A stopped call fails with the superseded error: the operation is cancelled and, if
  // libsecret does not end it within a moment, abandoned.
  template <typename Start>
  std::expected<GObjectPtr<GAsyncResult>, KeyStoreError> await(Start&& start) {
    if (abandoned_ || stop_->stopped()) return std::unexpected(store_superseded_error());
    GAsyncResult* result = nullptr;
    start(cancellable_.get(), &SecretCall::keep_result, &result);
    if (!wait_for(result)) return std::unexpected(store_superseded_error());
    return GObjectPtr<GAsyncResult>(result);
  }

 private:
  static void keep_result(GObject* source, GAsyncResult* result, gpointer slot) noexcept;
  // True with the result; false when the call was stopped first.
  bool wait_for(GAsyncResult*& result);

  GMainContext* context_;
  GObjectPtr<GCancellable> cancellable_;
  std::shared_ptr<CallStop> stop_;
  // An operation was left running: the context must never be iterated again, since its
  // callback would write to a result slot that no longer exists.
  bool abandoned_ = false;
};

}  // namespace quillmere
