#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quillmere::shell {

// The page's promise of one postMessage call. Answered once, on the main thread; the WebKit
// objects it holds are released there too, whichever thread drops the last handle.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PendingReply();
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main thread only: resolves the promise with the envelope text.
  void answer(const std::string& envelope);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace quillmere::shell
