/*
 * Runs the save_api_key and load_api_key commands end to end through the invoke harness, and
 * checks how store_error turns GLib errors into key-store failures. Several tests need a
 * particular session: a running Secret Service, no bus at all, a bus with no provider, a stalled
 * provider, or a prompter that never shows its prompt. The scripts and configs named in each
 * test's comment set these up. The locking test must run after the round-trip test because it
 * leaves the default collection locked. In-process tests put GatedStore behind a real Dispatcher
 * and collect answers through DispatchedCalls, to show that key commands run one at a time in
 * arrival order. Every store failure is a JSON object with a "keyStore" kind (unavailable, locked
 * or failed) and a "detail" text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "keystore/api_key_store.hpp"
#include "keystore/store_error.hpp"
#include "support/invoke_harness.hpp"

namespace {

using quillmere::testing::invoke;

// Needs a Secret Service: run inside dbus-run-session with tests/keystore/with-keyring.sh.
TEST(WithSecretService, StoresReadsAndRemovesTheKeyExactly) {
  // The key is pasted into the request text as it stands, so key_json must already be a JSON
  // string literal: R"("second key")" gives {"apiKey":"second key"}.
  const auto save = [](const std::string& key_json) { return invoke("save_api_key", R"({"apiKey":)" + key_json + "}"); };

  // The test expects a keyring with no entry at the start, and load reports that as JSON null
  // rather than as an empty string.
  EXPECT_EQ(invoke("load_api_key").answer, "null");
  // The keys hold leading and trailing blanks, an escaped tab, an escaped NUL and a non-ASCII
  // letter. Because each load must give back the same JSON text, nothing may be trimmed or cut at
  // the NUL.
  const struct {
    const char* stored;
  } keys[] = {{R"("  key with blanks \t ")"}, {R"("second key")"}, {R"("nul\u0000inside é")"}};
  // Each save overwrites the one before it, so a load straight after a save shows that only the
  // newest key is kept.
  for (const auto& key : keys) {
    const auto saved = save(key.stored);
    EXPECT_TRUE(saved.resolved) << saved.answer;
    EXPECT_EQ(saved.answer, "null");
    const auto loaded = invoke("load_api_key");
    EXPECT_TRUE(loaded.resolved);
    EXPECT_EQ(loaded.answer, key.stored);
  }

  // "" removes the entry, also when there is none.
  for (int i = 0; i < 2; ++i) {
    const auto removed = save(R"("")");
    EXPECT_TRUE(removed.resolved) << removed.answer;
    EXPECT_EQ(removed.answer, "null");
    EXPECT_EQ(invoke("load_api_key").answer, "null");
  }
}

// The exact rejection every key command must give while the keyring is locked: kind "locked", with
// the detail member written before keyStore.
constexpr const char* kLocked =
    R"x({"detail":"credential store error: the keyring is locked (unlock it, for example by logging in to the )x"
    R"x(desktop session or with Seahorse)","keyStore":"locked"})x";

// An ASSERT failing in this void helper returns from the helper only; the calling test goes on
// with the failure recorded.
void lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << (error != nullptr ? error->message : "no default collection");
  // secret_service_lock_sync takes a GList of objects. The list is freed without touching its
  // data, and the collection's own reference is dropped separately.
  GList* objects = g_list_append(nullptr, collection);
  const int locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
  // The error is checked only after both references are released, so they are dropped whether or
  // not locking failed. A return of 1 means the one collection in the list was locked.
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_EQ(locked, 1);
}

// A daemon that starts after login reads the keyring from disk and keeps it locked.
void restart_keyring_daemon() {
  // std::system returns 0 only when the shell command exits with status 0. The new daemon runs
  // just the secrets component, and its output is discarded.
  ASSERT_EQ(std::system("gnome-keyring-daemon --replace --daemonize --components=secrets >/dev/null 2>&1"), 0);
}

// Locks the default keyring for good (a headless session cannot unlock it again: the unlock
// prompt cannot appear), so it runs after the test above.
TEST(WithSecretService, ALockedKeyringIsNamedNotTakenForNoKey) {
  // A key is stored first. A store that ignored the lock would then resolve a load with "kept",
  // not answer null, so only the kLocked rejection passes.
  ASSERT_TRUE(invoke("save_api_key", R"({"apiKey":"kept"})").resolved);
  const struct {
    const char* how;
    void (*lock)();
  } locks[] = {{"locked through the service", lock_default_collection},
               {"loaded locked by a restarted daemon", restart_keyring_daemon}};
  // The two ways of locking run in turn on the same keyring. The second therefore starts from a
  // keyring already locked by the first.
  for (const auto& lock : locks) {
    lock.lock();
    // Load, remove, then load again. Removing the key must also be refused, and the last load
    // shows that the refused removal changed nothing.
    for (const auto& [command, args] : {std::pair{"load_api_key", "{}"}, std::pair{"save_api_key", R"({"apiKey":""})"},
                                        std::pair{"load_api_key", "{}"}}) {
      const auto run = invoke(command, args);
      EXPECT_FALSE(run.resolved) << lock.how << ": " << command;
      EXPECT_EQ(run.answer, kLocked) << lock.how << ": " << command;
    }
  }
}

// Every key command rejects with a failure of `kind` whose text starts with `detail`.
void expect_every_command_rejects_with(const std::string& kind, const std::string& detail) {
  // Covers both kinds of save, a non-empty key and the "" that removes the entry, because each
  // must reach the store and fail the same way.
  for (const auto& [command, args] : {std::pair{"load_api_key", "{}"}, std::pair{"save_api_key", R"({"apiKey":"k"})"},
                                      std::pair{"save_api_key", R"({"apiKey":""})"}}) {
    const auto run = invoke(command, args);
    EXPECT_EQ(run.exit_status, 1) << command;
    EXPECT_FALSE(run.resolved) << command;
    // Parsing with exceptions turned off yields a discarded value for text that is not JSON, so
    // is_object fails with the raw answer printed instead of the test throwing.
    const auto failure = nlohmann::json::parse(run.answer, nullptr, false);
    ASSERT_TRUE(failure.is_object()) << command << ": " << run.answer;
    EXPECT_EQ(failure.value("keyStore", ""), kind) << command << ": " << run.answer;
    EXPECT_TRUE(failure.value("detail", "").starts_with(detail)) << command << ": " << run.answer;
  }
}

// The bus address names a socket path that does not exist, so connecting to the session bus fails.
// unsetenv then leaves the variable unset for later tests instead of restoring an earlier value.
TEST(WithoutSecretService, BothCommandsNameTheMissingBus) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmere-test-bus", 1);
  expect_every_command_rejects_with("unavailable", "credential store error: no D-Bus session bus is running");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Needs a session bus that knows no Secret Service: tests/keystore/bus/without-provider.conf.
TEST(OnBusWithoutProvider, BothCommandsSayNoneIsThereAtOnce) {
  expect_every_command_rejects_with(
      "unavailable",
      "credential store error: no Secret Service is installed (install gnome-keyring or another Secret Service "
      "provider)");
}

// Needs a session bus whose Secret Service never starts: tests/keystore/bus/stalled-provider.conf.
TEST(OnBusWithStalledProvider, BothCommandsSayItDidNotAnswer) {
  expect_every_command_rejects_with(
      "failed",
      "credential store error: the Secret Service did not answer in time (try again; if this keeps happening, "
      "restart gnome-keyring or the other Secret Service provider)");
}

// The messages of the mapped cases never show up in the expected detail, so store_error picks the
// text by domain and code. Only unmapped codes such as CLOSED and ACCESS_DENIED keep their message
// after the prefix.
TEST(KeyStoreErrors, NameTheCauseTheUserCanActOnAndItsKind) {
  using enum quillmere::KeyStoreFailure;
  const std::string running =
      "credential store error: no Secret Service is running (install and start gnome-keyring or another Secret "
      "Service provider)";
  const std::string no_answer =
      "credential store error: the Secret Service did not answer in time (try again; if this keeps happening, "
      "restart gnome-keyring or the other Secret Service provider)";
  const struct {
    GQuark domain;
    int code;
    const char* message;
    quillmere::KeyStoreError expected;
  } cases[] = {
      {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, "not provided by any .service files",
       {Unavailable,
        "credential store error: no Secret Service is installed (install gnome-keyring or another Secret Service "
        "provider)"}},
      {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, "exited with status 1", {Unavailable, running}},
      {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "no owner", {Unavailable, running}},
      {SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "Cannot create an item in a locked collection",
       {Locked,
        "credential store error: the keyring is locked (unlock it, for example by logging in to the desktop session "
        "or with Seahorse)"}},
      {G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object",
       {Failed,
        "credential store error: the default keyring does not exist or could not be unlocked here (create or unlock "
        "it, for example with Seahorse)"}},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Timeout was reached", {Failed, no_answer}},
      {G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT, "Failed to activate service: timed out", {Failed, no_answer}},
      {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, "Did not receive a reply", {Failed, no_answer}},
      // Only failing to reach the bus means there is none; other I/O failures keep their message.
      {G_IO_ERROR, G_IO_ERROR_CLOSED, "The connection is closed",
       {Failed, "credential store error: The connection is closed"}},
      {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "denied", {Failed, "credential store error: denied"}},
  };
  for (const auto& c : cases) {
    // g_error_new_literal takes the message as it is, with no format expansion. Each error is
    // freed after its comparison.
    GError* error = g_error_new_literal(c.domain, c.code, c.message);
    EXPECT_EQ(quillmere::store_error(error), c.expected) << c.message;
    g_error_free(error);
  }
}

TEST(KeyCommands, ArgumentsAreCheckedBeforeTheStore) {
  // A null apiKey is refused by argument checking with a plain JSON string answer, not a keyStore
  // object, before any store call.
  const auto run = invoke("save_api_key", R"({"apiKey":null})");
  EXPECT_FALSE(run.resolved);
  EXPECT_EQ(run.answer, R"("invalid args `apiKey` for command `save_api_key`: invalid type: null, expected a string")");
}

// Accepts and drops every event; an InvokeCall needs a sink even though key commands are not
// expected to emit anything.
class NoEvents final : public quillmere::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
};

// A store whose first save waits until released, recording the order of the calls.
class GatedStore final : public quillmere::ApiKeyStore {
 public:
  // Records the call under the mutex and returns the last saved value, or nullopt if nothing was
  // saved or the key was cleared.
  std::expected<std::optional<std::string>, quillmere::KeyStoreError> load() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("load");
    return value_;
  }
  // Only a save that arrives while calls_ is still empty signals first_started and then waits for
  // release(). The wait gives up the mutex, so calls() and release() can still run. Precondition:
  // no second save enters during that wait, because calls_ stays empty until the first save wakes
  // and a promise can be fulfilled only once.
  std::expected<void, quillmere::KeyStoreError> save(std::string_view key) override {
    std::unique_lock lock(mutex_);
    if (calls_.empty()) {
      first_started_.set_value();
      released_.wait(lock, [this] { return open_; });
    }
    calls_.push_back("save " + std::string(key));
    // An empty key clears the value, in line with the rule that "" removes the entry.
    value_ = key.empty() ? std::nullopt : std::optional<std::string>(key);
    return {};
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }
  // get_future may be called only once per promise, so this is called a single time, before the
  // first save.
  std::future<void> first_started() { return first_started_.get_future(); }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
  std::promise<void> first_started_;
  std::vector<std::string> calls_;
  std::optional<std::string> value_;
};

// Key commands dispatched in turn; records their answers in the order they came. Outlives the
// dispatcher, whose worker answers the calls.
class DispatchedCalls {
 public:
  // Each call takes its send index from sent_++ before dispatch, and the responder tags its answer
  // with that index. The answers can then be compared with the order of sending. The responder
  // captures this, so this object must outlive every answer.
  void call(quillmere::Dispatcher& dispatcher, const std::string& name, nlohmann::json args) {
    quillmere::InvokeCall invoke_call{
        name, std::move(args),
        quillmere::Responder(name,
                             [this, index = sent_++](bool ok, std::string json) {
                               std::lock_guard lock(mutex_);
                               answers_.push_back(std::to_string(index) + (ok ? " resolve " : " reject ") + json);
                               answered_.notify_all();
                             }),
        quillmere::SharedEventSink::make<NoEvents>()};
    ASSERT_TRUE(dispatcher.dispatch_command(std::move(invoke_call)));
  }

  // Whether every call sent has been answered within a minute.
  bool all_answered() {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns the predicate's value, so this is false if an answer is
    // still missing after a minute. sent_ is written only by the test thread that also calls this.
    return answered_.wait_for(lock, std::chrono::minutes(1), [this] { return answers_.size() == sent_; });
  }

  // "{index} resolve|reject {json}", in the order of the answers.
  std::vector<std::string> answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::size_t sent_ = 0;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<std::string> answers_;
};

// While the first save is held inside the store, a second save and a load are queued. If commands
// ran side by side or out of order, "save newer" could land before "save older", or the load could
// read "older".
TEST(KeyCommands, RunOneAtATimeInTheOrderTheyArrived) {
  GatedStore store;
  auto first_started = store.first_started();
  DispatchedCalls calls;
  {
    quillmere::TaskRuntime runtime;
    quillmere::Dispatcher dispatcher(quillmere::CommandServices{runtime, &store});
    calls.call(dispatcher, "save_api_key", {{"apiKey", "older"}});
    // Waiting here makes sure the first save is already inside the store before the next two are
    // sent, so they must queue behind it.
    first_started.wait();
    calls.call(dispatcher, "save_api_key", {{"apiKey", "newer"}});
    calls.call(dispatcher, "load_api_key", nlohmann::json::object());
    store.release();
    ASSERT_TRUE(calls.all_answered());
  }
  EXPECT_EQ(store.calls(), (std::vector<std::string>{"save older", "save newer", "load"}));
  EXPECT_EQ(calls.answers(), (std::vector<std::string>{"0 resolve null", "1 resolve null", R"(2 resolve "newer")"}));
}

// Lines in the file where tests/keystore/silent_prompter.py logs each prompt begun.
std::size_t prompts_begun() {
  // Returns 0 when the variable is unset. Otherwise it counts newline characters, so a file that
  // cannot be opened also counts as 0 prompts.
  const char* log = std::getenv("QUILLMERE_PROMPT_LOG");
  if (log == nullptr) return 0;
  std::ifstream lines(log);
  return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(lines), {}, '\n'));
}

// Needs a keyring whose unlock prompts never show: run inside with-keyring.sh under
// tests/keystore/silent_prompter.py. The keyring is then unlocked as logging in does: a daemon
// given the password takes over, and the daemon of the open prompt goes away. libsecret never
// ends a search whose prompt went away like that (it leaves its task unreturned).
TEST(WithSilentPrompter, AReadMadeAfterUnlockingGetsTheKeyWhileAnOlderReadStillWaits) {
  // The key is saved and the collection then locked, so the next load needs an unlock prompt. That
  // prompt is logged but never shown.
  ASSERT_TRUE(invoke("save_api_key", R"({"apiKey":"kept"})").resolved);
  lock_default_collection();
  DispatchedCalls calls;
  quillmere::TaskRuntime runtime;
  quillmere::SecretServiceKeyStore store;
  quillmere::Dispatcher dispatcher(quillmere::CommandServices{runtime, &store});

  calls.call(dispatcher, "load_api_key", nlohmann::json::object());
  // Polls every 50 ms for up to a minute until the prompt log gains its first line.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (prompts_begun() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(prompts_begun(), 1U) << "the read did not open the unlock prompt";
  // A replacing daemon started with --unlock reads the password from standard input. It must exit
  // with status 0 before the second read is sent.
  ASSERT_EQ(std::system("printf quillmere-test | gnome-keyring-daemon --replace --unlock --daemonize "
                        "--components=secrets >/dev/null 2>&1"),
            0);

  calls.call(dispatcher, "load_api_key", nlohmann::json::object());
  if (!calls.all_answered()) {
    // The serial worker is held for good: joining it would hang the test.
    ADD_FAILURE() << "unanswered key commands; answers: " << ::testing::PrintToString(calls.answers());
    std::fflush(stdout);
    // std::_Exit skips destructors and does not flush stdio buffers, so the gtest failure text is
    // flushed first.
    std::_Exit(1);
  }
  // The older read, index 0, must be rejected as failed for being superseded, and its answer
  // arrives before the newer read resolves with the stored key.
  const std::string superseded =
      R"(0 reject {"detail":"credential store error: the call was given up for a newer one","keyStore":"failed"})";
  EXPECT_EQ(calls.answers(), (std::vector<std::string>{superseded, R"(1 resolve "kept")"}));
}

}  // namespace
