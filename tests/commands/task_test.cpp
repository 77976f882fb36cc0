// How the dispatcher's tasks fail and how long what they use lives.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "commands/dispatcher.hpp"
#include "keystore/api_key_store.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace quillmere;

// Accepts and discards every event, so a call's event delivery always succeeds.
class NoEvents final : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
};

// A sink whose every emission throws, as a job's event delivery might.
class ThrowingEvents final : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, std::string) override {
    throw std::runtime_error("delivery exploded");
  }
};

// A key store whose load throws instead of returning a KeyStoreError, to see how an exception
// escaping a command's task is answered. Its save always succeeds.
class ThrowingStore final : public ApiKeyStore {
 public:
  std::expected<std::optional<std::string>, KeyStoreError> load() override {
    throw std::runtime_error("keyring exploded");
  }
  std::expected<void, KeyStoreError> save(std::string_view) override { return {}; }
};

struct Answer {
  bool ok = false;
  std::string json;
};

// A call whose answer arrives through the returned future.
InvokeCall make_call(const std::string& name, nlohmann::json args, std::promise<Answer>& answer,
                     SharedEventSink events = SharedEventSink::make<NoEvents>()) {
  // The responder fulfils the caller's promise when settled. The promise must outlive the call,
  // and a second set_value would throw, so each call must settle exactly once.
  return InvokeCall{name, std::move(args),
                    Responder(name, [&answer](bool ok, std::string json) { answer.set_value({ok, std::move(json)}); }),
                    std::move(events)};
}

TEST(DispatcherTasks, AThrowingTaskIsRejectedWithItsMessageAndLoggedOnce) {
  ThrowingStore store;
  TaskRuntime runtime;
  Dispatcher dispatcher(CommandServices{runtime, &store});
  std::promise<Answer> answer;
  ::testing::internal::CaptureStderr();
  // The answer is awaited on the future rather than taken from dispatch_command's result.
  ASSERT_TRUE(dispatcher.dispatch_command(make_call("load_api_key", nlohmann::json::object(), answer)));
  const Answer got = answer.get_future().get();
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.json, R"("command load_api_key failed: keyring exploded")");
  // The failure appears both in the rejection text and exactly once on stderr, with a "quillmere:
  // " prefix and a trailing newline.
  EXPECT_EQ(logged, "quillmere: command load_api_key failed: keyring exploded\n");
}

// A file job that throws on the blocking pool is answered copyFailed under the job's label.
TEST(DispatcherTasks, AFileJobThatCannotBeJoinedIsAnsweredUnderItsLabel) {
  quillmere::testing::TempDir dir;
  // write creates the file and returns its path; that path's parent is the source folder holding
  // a.jpg.
  const std::string source = dir.write("source/a.jpg", "A").parent_path().string();
  const nlohmann::json access = {{"serverUrl", "http://127.0.0.1:9"}, {"galleryId", "g"}, {"apiKey", "k"}};
  // Both commands share the access keys, and each adds its own required keys on top via update.
  nlohmann::json export_args = access;
  export_args.update({{"sourceFolder", source},
                      {"outputFolder", (dir.path() / "output").string()},
                      {"selections", nlohmann::json::array()},
                      {"additionalExtensions", nlohmann::json::array()},
                      {"includeAnnotations", false},
                      {"overwriteFileNames", nlohmann::json::array()},
                      {"skipFileNames", nlohmann::json::array()}});
  nlohmann::json download_args = access;
  download_args.update({{"sourceFolder", source},
                        {"selections", nlohmann::json::array()},
                        {"overwriteFileNames", nlohmann::json::array()},
                        {"skipFileNames", nlohmann::json::array()}});
  const struct {
    const char* command;
    nlohmann::json args;
    std::string answer;
  } cases[] = {
      {"export_selected", export_args,
       R"x({"code":"copyFailed","detail":"export task failed: task panicked: delivery exploded","fileName":"(selection export)"})x"},
      {"download_annotations", download_args,
       R"x({"code":"copyFailed","detail":"annotation download task failed: task panicked: delivery exploded","fileName":"(annotation download)"})x"},
  };
  TaskRuntime runtime;
  Dispatcher dispatcher(CommandServices{runtime, nullptr});
  for (const auto& c : cases) {
    std::promise<Answer> answer;
    ASSERT_TRUE(dispatcher.dispatch_command(
        make_call(c.command, c.args, answer, SharedEventSink::make<ThrowingEvents>())));
    const Answer got = answer.get_future().get();
    EXPECT_FALSE(got.ok) << c.command;
    EXPECT_EQ(got.json, c.answer) << c.command;
  }
}

// The harness and the application destroy the dispatcher before the runtime: a task that is
// still queued then must not reach into the dispatcher (ASan reports it if it does).
TEST(DispatcherTasks, AQueuedTaskOutlivesItsDispatcher) {
  TaskRuntime runtime;
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  // Occupies every worker with a task blocked on the gate, so the upload_logo task stays queued
  // until after the dispatcher is destroyed.
  for (std::size_t i = 0; i < TaskRuntime::kMaxWorkers; ++i) runtime.spawn([gate] { gate.wait(); });

  std::promise<Answer> answer;
  auto dispatcher = std::make_unique<Dispatcher>(CommandServices{runtime, nullptr});
  const nlohmann::json args = {{"serverUrl", "http://127.0.0.1:9"}, {"apiKey", "k"}, {"logoPath", "/nonexistent/logo"}};
  ASSERT_TRUE(dispatcher->dispatch_command(make_call("upload_logo", args, answer)));
  // The dispatcher is destroyed while its task is still queued, and only then is the gate opened.
  dispatcher.reset();
  open.set_value();

  const Answer got = answer.get_future().get();
  EXPECT_FALSE(got.ok);
  // The nonexistent logo path makes the upload fail while reading the file, so the detail is the
  // OS error text.
  EXPECT_EQ(got.json, R"x({"code":"logoUploadFailed","detail":"No such file or directory (os error 2)"})x");
}

}  // namespace
