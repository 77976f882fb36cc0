#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>

namespace quillmere::shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// An owned reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Runs `job` on the main thread's event loop, from any thread (the main thread included) as
// soon as the loop gets to it; never on the calling thread in passing. Jobs posted after the
// loop has ended never run.
void post_to_main(std::move_only_function<void()> job);

}  // namespace quillmere::shell
