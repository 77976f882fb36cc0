#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/guarded.hpp"

#include <glib.h>

#include <memory>

namespace quillmere::shell {
namespace {

using Job = std::move_only_function<void()>;

gboolean run_job(gpointer data) {
  guarded("main-thread job", [data] { (*static_cast<Job*>(data))(); });
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)).reset(); }

}  // namespace

void post_to_main(std::move_only_function<void()> job) {
  // Always queued, never run in place: with no loop running, invoking would run the job on
  // the calling thread.
  auto owned = std::make_unique<Job>(std::move(job));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, owned.release(), free_job);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace quillmere::shell
