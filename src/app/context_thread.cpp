/*
 * Builds the application context on a dedicated pthread with its own OS name and stack size, and
 * waits for it. The caller's stack holds a ThreadWork record, which the new thread fills with
 * either the built context or a failure message. The caller reads the record only after the join,
 * so the two threads never touch it at the same time.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "core/os_error.hpp"

namespace quillmere::app {
namespace {

struct ThreadWork {
  const ContextBuilder* build;
  std::optional<shell::AppContext> context;
  std::string failure;
};

void* context_thread_main(void* data) {
  auto& work = *static_cast<ThreadWork*>(data);
  pthread_setname_np(pthread_self(), std::string(kContextThreadOsName).c_str());
  try {
    work.context.emplace((*work.build)());
  } catch (const std::exception& error) {
    work.failure = error.what();
  } catch (...) {
    work.failure = "unknown failure";
  }
  return nullptr;
}

struct AttrDestroy {
  void operator()(pthread_attr_t* attr) const { pthread_attr_destroy(attr); }
};

}  // namespace

std::expected<shell::AppContext, ContextError> build_on_context_thread(const ContextBuilder& build) {
  pthread_attr_t attr_storage;
  if (const int rc = pthread_attr_init(&attr_storage); rc != 0) {
    return std::unexpected(ContextError{ContextFailure::ThreadNotStarted, os_error_text(rc)});
  }
  // Owning the attribute object makes every later return destroy it, including the error returns
  // and the final one after the join.
  std::unique_ptr<pthread_attr_t, AttrDestroy> attr(&attr_storage);
  if (const int rc = pthread_attr_setstacksize(attr.get(), kContextThreadStack); rc != 0) {
    return std::unexpected(ContextError{ContextFailure::ThreadNotStarted, os_error_text(rc)});
  }

  ThreadWork work{&build, std::nullopt, {}};
  pthread_t thread{};
  if (const int rc = pthread_create(&thread, attr.get(), context_thread_main, &work); rc != 0) {
    return std::unexpected(ContextError{ContextFailure::ThreadNotStarted, os_error_text(rc)});
  }
  pthread_join(thread, nullptr);

  // A context left empty means the builder threw, and failure holds what it threw.
  if (!work.context) return std::unexpected(ContextError{ContextFailure::BuildFailed, std::move(work.failure)});
  return std::move(*work.context);
}

}  // namespace quillmere::app
