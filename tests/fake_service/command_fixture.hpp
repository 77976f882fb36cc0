#pragma once

// A GoogleTest fixture for commands that call the service: each test gets a fresh fake
// service, runs commands through the headless harness and reads back what was sent.
// Header-only; the test target links GoogleTest and quillmere_test_support.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "support/invoke_harness.hpp"

namespace quillmere::testing {

class ServiceCommandTest : public ::testing::Test {
 protected:
  // The service URL followed by `trailing` (slashes every command removes), the service's
  // key, and `extra` on top.
  nlohmann::json args(const nlohmann::json& extra = nlohmann::json::object()) const {
    nlohmann::json out{{"serverUrl", service.url() + trailing}, {"apiKey", "test-key"}};
    if (extra.is_object()) out.update(extra);
    return out;
  }

  HarnessRun run(const std::string& command, const nlohmann::json& arguments) const {
    return invoke(command, arguments.dump());
  }

  // Forgets earlier requests, scripts and state changes.
  void reset_service() {
    service.clear_requests();
    service.clear_scripts();
    service.edit([](FakeState& s) { s = FakeState{}; });
  }

  // The one request the call made, checked for the client's user agent and its single
  // app-version header.
  RecordedRequest sent() const {
    const std::vector<RecordedRequest> requests = service.requests();
    EXPECT_EQ(requests.size(), 1U);
    if (requests.empty()) return {};
    const RecordedRequest& request = requests.front();
    EXPECT_EQ(request.header_values("User-Agent"),
              std::vector<std::string>{"quillmere/1.3.0 (linux; x86_64; 4880903)"});
    EXPECT_EQ(request.header_values("X-Quillmere-App-Version"), std::vector<std::string>{"1.3.0"});
    return request;
  }

  // A call whose argument `named` is missing or ill-typed.
  struct ArgumentCase {
    std::string command;
    nlohmann::json arguments;
    std::string named;
  };
  // Each call is rejected with the argument error that names its key, and nothing is sent.
  void expect_argument_errors(std::span<const ArgumentCase> cases) const {
    for (const ArgumentCase& c : cases) {
      const HarnessRun result = run(c.command, c.arguments);
      EXPECT_FALSE(result.resolved) << c.command;
      EXPECT_TRUE(result.answer.starts_with("\"invalid args `" + c.named + "` for command `" + c.command + "`"))
          << result.answer;
    }
    EXPECT_EQ(service.request_count(), 0U);
  }

  std::string trailing = "//";
  FakeService service;
};

// The rejection of a default error: {"code":code,"detail":detail}.
inline std::string failed_with(const std::string& code, const std::string& detail) {
  return nlohmann::json{{"code", code}, {"detail", detail}}.dump();
}

}  // namespace quillmere::testing
