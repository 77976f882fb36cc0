#include "shell/gtk/gobject_ptr.hpp"

namespace quillmere::shell {
namespace {

using Job = std::move_only_function<void()>;

gboolean run_job(gpointer data) {
  (*static_cast<Job*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)).reset(); }

}  // namespace

void post_to_main(std::move_only_function<void()> job) {
  auto owned = std::make_unique<Job>(std::move(job));
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_job, owned.release(), free_job);
}

}  // namespace quillmere::shell
