// Starts the real shell under the X server of the test run (Xvfb) on the self-test page, with
// the desktop's URL handler replaced by a recorder, and closes its window like a user would.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/x_window.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quillmere::testing::request_window_close;

constexpr std::string_view kResults = "https://selftest.invalid/results#";
// Generous hang guards for a sanitizer build starting WebKit; not performance limits.
constexpr auto kPageDeadline = 120s;
constexpr auto kExitDeadline = 30s;
constexpr std::uint16_t kSilentPort = 47813;

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// A user's home for one shell: XDG folders and a recorder as the handler of web and mail URLs.
class DesktopHome {
 public:
  DesktopHome() {
    const std::string recorder = home_.write("record-url",
                                             "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + log().string() + "\"\n")
                                     .string();
    ::chmod(recorder.c_str(), 0755);
    home_.write("data/applications/selftest-opener.desktop",
                "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" + recorder +
                    " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n");
    home_.write("config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/http=selftest-opener.desktop\n"
                "x-scheme-handler/https=selftest-opener.desktop\nx-scheme-handler/mailto=selftest-opener.desktop\n");
  }

  std::filesystem::path log() const { return home_.path() / "opened.log"; }
  const std::filesystem::path& path() const { return home_.path(); }

  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> env;
    for (char** item = environ; *item != nullptr; ++item) {
      const std::string_view entry(*item);
      if (entry.starts_with("HOME=") || entry.starts_with("XDG_") || entry.starts_with("WAYLAND_DISPLAY=") ||
          entry.starts_with("GDK_BACKEND=")) {
        continue;
      }
      env.emplace_back(entry);
    }
    const std::string home = path().string();
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    env.push_back("GIO_USE_VFS=local");
    // The X server of the test run, even inside a desktop session.
    env.push_back("GDK_BACKEND=x11");
    return env;
  }

 private:
  quillmere::testing::TempDir home_;
};

class ShellProcess {
 public:
  // Starts tests/shell/<program> with the home's environment plus `extra_env` ("NAME=value").
  explicit ShellProcess(const DesktopHome& home, std::string_view program = "quillmere-shell-selftest",
                        const std::vector<std::string>& extra_env = {}) {
    std::filesystem::create_directories(home.path() / "runtime");
    ::chmod((home.path() / "runtime").c_str(), 0700);
    const std::string binary = std::string(QUILLMERE_BUILD_DIR) + "/tests/shell/" + std::string(program);
    const std::string output = (home.path() / "shell-output.log").string();
    std::vector<std::string> env = home.environment();
    std::erase_if(env, [&](const std::string& entry) {
      return std::ranges::any_of(extra_env, [&](const std::string& extra) {
        return entry.substr(0, entry.find('=')) == extra.substr(0, extra.find('='));
      });
    });
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(binary.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
  }

  ~ShellProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }

  // The exit status, or nothing when the process is still running at the deadline.
  std::optional<int> wait_exit(Clock::duration deadline) {
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

// The page's report, once the recorder has it and every line in `also` has been opened.
std::optional<nlohmann::json> wait_for_results(const DesktopHome& home, const std::vector<std::string>& also) {
  const auto until = Clock::now() + kPageDeadline;
  while (Clock::now() < until) {
    std::optional<nlohmann::json> results;
    std::size_t seen = 0;
    for (const std::string& line : home.opened()) {
      if (line.starts_with(kResults)) results = nlohmann::json::parse(percent_decode(line.substr(kResults.size())));
      for (const std::string& wanted : also) seen += line == wanted ? 1u : 0u;
    }
    if (results && seen >= also.size()) return results;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// A port that accepts connections and never answers, for a server call left running.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kSilentPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0;
  }
  ~SilentServer() {
    for (const int client : clients_) ::close(client);
    ::close(fd_);
  }

  bool listening() const { return listening_; }

  // Waits for a client and keeps its connection open, unanswered: its call stays under way.
  bool hold_client(Clock::duration deadline) {
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
      if (const int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK); client >= 0) {
        clients_.push_back(client);
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  int fd_;
  bool listening_ = false;
  std::vector<int> clients_;
};

// An English desktop, where the folder picker is titled with GTK's "Select".
const std::vector<std::string> kEnglishDesktop{"LANGUAGE=", "LC_ALL=C.UTF-8"};
constexpr const char* kFolderPickerTitle = "Select";

// Closes the shell as a user would: first the picker the page left open (a modal dialog holds
// off the main window's close), then the main window, asked again until the process has ended
// since GTK ignores the request while the picker's grab is still in place.
std::optional<int> close_shell(ShellProcess& shell) {
  const auto until = Clock::now() + kExitDeadline;
  while (!request_window_close(kFolderPickerTitle)) {
    if (Clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(100ms);
  }
  while (Clock::now() < until) {
    request_window_close(kFolderPickerTitle);
    request_window_close("Quillmere");
    if (auto status = shell.wait_exit(1s)) return status;
  }
  return std::nullopt;
}

bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

std::string shell_output(const DesktopHome& home) {
  std::ifstream in(home.path() / "shell-output.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShellWindow, PageBridgeOpenerAndCloseWhileCallsAreOpen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (tests/support/with-xvfb.sh)";
  DesktopHome home;
  SilentServer silent;
  {
    ShellProcess shell(home, "quillmere-shell-selftest", kEnglishDesktop);
    ASSERT_TRUE(shell.started());
    const auto results = wait_for_results(
        home, {"https://selftest.invalid/blank-link", "https://selftest.invalid/ctrl-link"});
    ASSERT_TRUE(results) << shell_output(home);
    const nlohmann::json& r = *results;
    SCOPED_TRACE(r.dump(2));
    ASSERT_FALSE(r.contains("failed"));

    EXPECT_EQ(r["inlineScriptRan"], false);
    EXPECT_TRUE(r["storedBefore"].is_null());
    EXPECT_TRUE(r["storedLateBefore"].is_null());
    EXPECT_EQ(r["listImages"], nlohmann::json::parse(R"({"resolved":[]})"));
    EXPECT_EQ(r["unknown"]["rejected"], "Command no_such_command not found");
    EXPECT_EQ(r["version"]["resolved"], "1.3.0");
    EXPECT_EQ(r["refusedBuiltin"]["rejected"], "Command plugin:window|set_size not allowed by ACL");
    EXPECT_EQ(r["refusedCase"]["rejected"], "Command plugin:App|version not allowed by ACL");
    EXPECT_EQ(r["refusedUrl"]["rejected"], "Not allowed to open url file:///etc/hostname");
    EXPECT_EQ(r["grantedUnknown"]["rejected"], "Command plugin:path|join not found");
    // The configured 800 x 600 window, kept after the refused resize.
    EXPECT_EQ(r["viewport"], nlohmann::json::parse(R"({"width":800,"height":600})"));

    // Only the page carries the policy, with the bridge script's digest added to script-src.
    EXPECT_EQ(r["pageHeaders"]["status"], 200);
    const std::string policy = r["pageHeaders"]["csp"].is_string() ? r["pageHeaders"]["csp"].get<std::string>() : "";
    EXPECT_TRUE(policy.starts_with("default-src 'self'; img-src 'self' asset: quillmere://localhost data:; "
                                   "style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-"))
        << policy;
    EXPECT_TRUE(policy.ends_with("='; connect-src 'self' ipc: quillmere://localhost")) << policy;
    EXPECT_EQ(r["scriptHeaders"]["status"], 200);
    EXPECT_TRUE(r["scriptHeaders"]["csp"].is_null());

    EXPECT_EQ(r["event"]["event"], "selftest://ping");
    EXPECT_EQ(r["event"]["payload"], nlohmann::json::parse(R"({"n":1})"));
    EXPECT_TRUE(r["event"]["id"].is_number_integer());
    EXPECT_TRUE(r["eventAfterUnlisten"].is_null());

    EXPECT_EQ(r["newWindowOpened"], false);
    EXPECT_EQ(r["location"], "quillmere://localhost/");
    const auto opened = home.opened();
    for (const char* ignored : {"file:///tmp/selftest-file-link", "https://selftest.invalid/middle-click",
                                "https://selftest.invalid/alt-click", "https://selftest.invalid/same-window",
                                "https://selftest.invalid/window-open"}) {
      EXPECT_FALSE(contains(opened, ignored)) << ignored;
    }

    // The server call the page left running is under way when the window closes.
    if (silent.listening()) {
      EXPECT_TRUE(silent.hold_client(kExitDeadline));
    }
    EXPECT_EQ(close_shell(shell), std::optional<int>(0)) << shell_output(home);
  }

  // Local storage survives a restart.
  std::filesystem::remove(home.log());
  ShellProcess again(home, "quillmere-shell-selftest", kEnglishDesktop);
  const auto results = wait_for_results(home, {});
  ASSERT_TRUE(results) << shell_output(home);
  EXPECT_EQ((*results)["storedBefore"], "kept");
  EXPECT_EQ((*results)["storedLateBefore"], "kept");
  EXPECT_EQ(close_shell(again), std::optional<int>(0)) << shell_output(home);

  struct stat data_dir{};
  ASSERT_EQ(::stat((home.path() / "data/com.vantoro.quillmere").c_str(), &data_dir), 0);
  EXPECT_EQ(data_dir.st_mode & 0777, 0700u);
}

// The application on the real web UI: its script runs under the policy without a violation,
// the stored key's read round-trips (the notice shows), the version answers, the user's language
// list reaches the page and the licence page loads.
TEST(ShellWindow, RealUiRunsUnderThePolicy) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (tests/support/with-xvfb.sh)";
  DesktopHome home;
  ShellProcess shell(home, "quillmere-ui-probe", {"LANGUAGE=de_DE:pt_BR", "LANG=de_DE.UTF-8", "LC_ALL="});
  ASSERT_TRUE(shell.started());
  const auto results = wait_for_results(home, {});
  ASSERT_TRUE(results) << shell_output(home);
  const nlohmann::json& r = *results;
  SCOPED_TRACE(r.dump(2));
  EXPECT_EQ(r["violations"], nlohmann::json::array());
  EXPECT_EQ(r["languages"], nlohmann::json::parse(R"(["de-DE","pt-BR"])"));
  EXPECT_EQ(r["storedLanguage"], "pt-BR");
  EXPECT_EQ(r["title"], "Quillmere");
  EXPECT_EQ(r["heading"], "Quillmere");
  EXPECT_EQ(r["tabs"], nlohmann::json::parse(R"(["Criar uma galeria","Gerenciar galerias"])"));
  EXPECT_TRUE(r["notice"].is_string());
  EXPECT_EQ(r["version"], "Versão 1.3.0 (4880903)");
  EXPECT_EQ(r["iconWidth"], 128);
  EXPECT_TRUE(r["licenseCount"].is_string());
  EXPECT_GT(r["licenseRows"].get<int>(), 15);
  std::optional<int> status;
  for (const auto until = Clock::now() + kExitDeadline; !status && Clock::now() < until;) {
    request_window_close("Quillmere");
    status = shell.wait_exit(1s);
  }
  EXPECT_EQ(status, std::optional<int>(0)) << shell_output(home);
}

}  // namespace
