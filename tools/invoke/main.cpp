// quillmere-invoke COMMAND [ARGS_JSON]
// Runs one call through the dispatcher and prints, one line each: "event <channel> <payload>"
// for every event, then "resolve <json>" or "reject <json>". Exit status 0 when the call
// resolves, 1 when it is rejected, 2 for a usage error.
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <string>

#include "commands/dispatcher.hpp"
#include "core/memory_reuse.hpp"
#include "core/process_signals.hpp"
#include "keystore/api_key_store.hpp"

namespace {

// Serializes whole lines to standard output under one mutex, so a line written from one thread is
// never split by another, and flushes each line so it shows at once.
class StdoutLines {
 public:
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// Turns each emitted event into one "event CHANNEL PAYLOAD" line and always reports success to the
// caller.
class StdoutEvents final : public quillmere::EventSink {
 public:
  explicit StdoutEvents(StdoutLines& out) : out_(out) {}
  std::expected<void, std::string> emit(std::string_view channel, std::string payload_json) override {
    out_.write("event " + std::string(channel) + " " + payload_json);
    return {};
  }

 private:
  StdoutLines& out_;
};

constexpr const char* kUsage =
    "usage: quillmere-invoke COMMAND [ARGS_JSON]\n"
    "Runs one command call as the application would and prints \"event CHANNEL PAYLOAD\" for each\n"
    "progress event, then \"resolve JSON\" or \"reject JSON\". ARGS_JSON defaults to {}.\n"
    "Exit status: 0 resolved, 1 rejected, 2 usage error.\n"
    "Example: quillmere-invoke list_images '{\"folder\":\"/tmp/photos\",\"extensions\":[\"jpg\"]}'\n";

}  // namespace

int main(int argc, char** argv) {
  quillmere::reuse_freed_memory();
  quillmere::ignore_file_size_signal();
  // Help goes to standard output with status 0, while a wrong argument count prints the same text
  // to standard error with status 2.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << kUsage;
    return 2;
  }
  nlohmann::json args = nlohmann::json::object();
  if (argc == 3) {
    try {
      // Any valid JSON passes here, not only objects; a parse error is caught and ends with status
      // 2.
      args = nlohmann::json::parse(argv[2]);
    } catch (const nlohmann::json::parse_error& e) {
      std::cerr << "quillmere-invoke: ARGS_JSON is not JSON: " << e.what() << '\n';
      return 2;
    }
  }

  StdoutLines out;
  // The responder below fulfils this promise, and main waits on its future to learn the outcome.
  std::promise<bool> settled;
  std::future<bool> done = settled.get_future();
  bool resolved = false;
  {
    quillmere::TaskRuntime runtime;
    quillmere::SecretServiceKeyStore api_keys;
    quillmere::Dispatcher dispatcher(quillmere::CommandServices{runtime, &api_keys});
    const std::string name = argv[1];
    quillmere::InvokeCall call{
        name, std::move(args),
        quillmere::Responder(name,
                             [&out, &settled](bool ok, std::string json) {
                               // The result line is written before the promise is fulfilled, so it
                               // is printed before main can return.
                               out.write((ok ? "resolve " : "reject ") + json);
                               settled.set_value(ok);
                             }),
        quillmere::SharedEventSink::make<StdoutEvents>(out)};
    if (!dispatcher.dispatch_command(std::move(call))) {
      // An unknown command is rejected through the same responder, which prints the reject line
      // and fulfils the promise.
      call.responder.reject(quillmere::command_not_found(name));
    }
    resolved = done.get();
  }
  return resolved ? 0 : 1;
}
