#include "keystore/secret_call.hpp"

namespace quillmere {
namespace {

// How long a stopped call lets libsecret finish its cancelled operation (dismissing an unlock
// prompt is one round trip) before it abandons it.
constexpr guint kCancelGraceMs = 2000;

gboolean raise_flag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

CallStop::CallStop(GMainContext* context) : context_(g_main_context_ref(context)) {}

CallStop::~CallStop() { g_main_context_unref(context_); }

void CallStop::stop() {
  stopped_.store(true);
  g_main_context_wakeup(context_);
}

SecretCall::SecretCall()
    : context_(g_main_context_new()),
      cancellable_(g_cancellable_new()),
      stop_(std::make_shared<CallStop>(context_)) {
  g_main_context_push_thread_default(context_);
}

SecretCall::~SecretCall() {
  // Finished operations may have left idle clean-ups behind; an abandoned one must not run.
  if (!abandoned_) {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void SecretCall::keep_result(GObject*, GAsyncResult* result, gpointer slot) noexcept {
  *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(result));
}

bool SecretCall::wait_for(GAsyncResult*& result) {
  while (result == nullptr && !stop_->stopped()) g_main_context_iteration(context_, TRUE);
  if (result != nullptr) return true;

  // Cancelled on this thread, so that libsecret's own handlers (which dismiss a prompt still
  // open) run on the call's context.
  g_cancellable_cancel(cancellable_.get());
  bool expired = false;
  GSource* grace = g_timeout_source_new(kCancelGraceMs);
  g_source_set_callback(grace, raise_flag, &expired, nullptr);
  g_source_attach(grace, context_);
  while (result == nullptr && !expired) g_main_context_iteration(context_, TRUE);
  g_source_destroy(grace);
  g_source_unref(grace);
  if (result != nullptr) {
    g_object_unref(result);
  } else {
    abandoned_ = true;
  }
  return false;
}

}  // namespace quillmere
