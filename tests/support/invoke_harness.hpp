#pragma once

#include <string>
#include <vector>

namespace quillmere::testing {

struct HarnessEvent {
  std::string channel;
  std::string payload;  // compact JSON text
};

struct HarnessRun {
  std::vector<HarnessEvent> events;
  bool resolved = false;
  std::string answer;  // JSON text after "resolve " or "reject "
  int exit_status = -1;
  std::string raw_stdout;
  std::string raw_stderr;
};

// Runs build/quillmere-invoke with one call and parses its output lines.
HarnessRun invoke(const std::string& command, const std::string& args_json = "{}");

}  // namespace quillmere::testing
