/*
 * Creates files that hold an exclusive flock for as long as their descriptor is open, and claims
 * such files once no process holds them. create_locked_file creates the file exclusively and then
 * waits for the lock. take_abandoned_lock checks type and age, tries the lock without waiting, and
 * then confirms that the locked file is still the entry that was checked.
 */
#include "selection/run_locks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/file_identity.hpp"

namespace quillmere::selection {

std::expected<UniqueFd, int> create_locked_file(const std::filesystem::path& path, int mode) {
  // O_EXCL with O_NOFOLLOW fails when anything, even a link, already holds the name.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.valid()) return std::unexpected(errno);
  // Released when the descriptor closes, also when the process is killed.
  while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

UniqueFd take_abandoned_lock(const std::filesystem::path& path,
                             std::chrono::system_clock::time_point run_start) noexcept {
  // A file made after this run started may not be locked yet.
  const auto started = std::chrono::system_clock::to_time_t(run_start);
  struct stat listed {};
  // st_mtime and started are whole seconds, so a file changed in the same second the run started
  // is left alone.
  if (::lstat(path.c_str(), &listed) != 0 || !S_ISREG(listed.st_mode) || listed.st_mtime >= started) return {};
  // O_NONBLOCK keeps the open from waiting when the entry was swapped for something other than a
  // regular file after the lstat.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // LOCK_NB fails at once when another descriptor holds the lock.
  if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  struct stat opened {};
  struct stat current {};
  // The entry may have been replaced between the lstat and the open, so the locked file must match
  // both the checked entry and the current one.
  if (::fstat(fd.get(), &opened) != 0 || ::lstat(path.c_str(), &current) != 0 || !same_file(opened, current) ||
      !same_file(opened, listed)) {
    return {};
  }
  return fd;
}

}  // namespace quillmere::selection
