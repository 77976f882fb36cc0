/*
 * Spawns the build folder's quillmere-invoke with a command name and JSON arguments, captures its
 * stdout and stderr through two pipes, then parses stdout lines into a HarnessRun. Pipe owns both
 * ends of one pipe and closes whichever are still open when it goes out of scope, so every throw
 * path releases them. After the spawn the parent drops its write ends, drains both read ends with
 * poll until each reports end of file, collects the exit status with waitpid, and only then parses
 * the "event", "resolve" and "reject" lines.
 */
#include "support/invoke_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace quillmere::testing {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    // O_CLOEXEC keeps these descriptors out of the child; the dup2 actions still hand it the write
    // ends as 1 and 2, because dup2 clears close-on-exec on the new descriptor.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  void close_end(int i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
};

}  // namespace

HarnessRun invoke(const std::string& command, const std::string& args_json) {
  const std::string binary = std::string(QUILLMERE_BUILD_DIR) + "/quillmere-invoke";
  Pipe out;
  Pipe err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  std::array<char*, 4> argv{const_cast<char*>(binary.c_str()), const_cast<char*>(command.c_str()),
                            const_cast<char*>(args_json.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  // Without closing the parent's copies of the write ends, read would never return 0 and the loop
  // below would block forever.
  out.close_end(1);
  err.close_end(1);

  HarnessRun run;
  std::array<pollfd, 2> fds{{{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}}};
  int open_fds = 2;
  char buffer[65536];
  while (open_fds > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // Zero means end of file and a negative value is a read error; either way the entry is set
      // to -1, which poll skips.
      if (n <= 0) {
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? run.raw_stdout : run.raw_stderr).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
  // 137.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::istringstream lines(run.raw_stdout);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("event ", 0) == 0) {
      // For "event progress {}" the channel is "progress" and the payload "{}"; with no second
      // space, space - 6 wraps to a huge count, so the channel takes the rest of the line and the
      // payload stays empty.
      const std::size_t space = line.find(' ', 6);
      run.events.push_back({line.substr(6, space - 6), space == std::string::npos ? "" : line.substr(space + 1)});
    } else if (line.rfind("resolve ", 0) == 0) {
      // A later resolve or reject line overwrites an earlier one, so the last one wins.
      run.resolved = true;
      run.answer = line.substr(8);
    } else if (line.rfind("reject ", 0) == 0) {
      run.resolved = false;
      run.answer = line.substr(7);
    }
  }
  return run;
}

}  // namespace quillmere::testing
