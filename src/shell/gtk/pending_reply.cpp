/*
 * Holds its own references to one WebKit script-message reply and its JavaScript context, answers
 * it at most once, and posts any release left over to the main loop.
 */
#include "shell/gtk/pending_reply.hpp"

#include <utility>

#include "glib/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"

namespace quillmere::shell {

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PendingReply::~PendingReply() {
  // After answer both pointers are null, so an answered reply posts nothing.
  if (reply_ == nullptr) return;
  post_to_main([reply = reply_, context = context_] {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

void PendingReply::answer(const std::string& envelope) {
  // A second call does nothing, so the promise is never resolved twice.
  if (reply_ == nullptr) return;
  GObjectPtr<JSCValue> value(jsc_value_new_string(context_, envelope.c_str()));
  webkit_script_message_reply_return_value(reply_, value.get());
  webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  g_object_unref(std::exchange(context_, nullptr));
}

}  // namespace quillmere::shell
