/*
 * Creates one run's media folder under a parent, keeps a lock file in it locked while the object
 * lives, and deletes the folder with its contents on destruction or move-assignment. create makes
 * the folder with mkdtemp, then the lock file with create_locked_file, and removes the empty
 * folder again when locking fails. remove deletes the folder first and releases the lock only
 * afterwards. remove_abandoned_media_folders scans a parent for folders with this name shape,
 * owned by the effective user, whose lock file take_abandoned_lock can claim, and deletes them
 * while that lock is held.
 */
#include "selection/media_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "core/os_error.hpp"
#include "selection/run_locks.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;

// With the six random characters a matching name is 22 characters long: 16 for the prefix and 6
// for the suffix.
constexpr std::string_view kPrefix = "quillmere-media-";
constexpr std::size_t kRandomChars = 6;  // mkdtemp's XXXXXX
constexpr std::string_view kLockName = "lock";

// Only the length and the prefix are checked, not which characters mkdtemp put in the last six
// places.
bool is_media_folder_name(std::string_view name) noexcept {
  return name.size() == kPrefix.size() + kRandomChars && name.starts_with(kPrefix);
}

// Lets unique_ptr call closedir on every return path; closedir also closes the descriptor that
// fdopendir took over.
struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// The folder holds plain files only; it is emptied through its own descriptor, so a name
// swapped for a link is never followed, and then removed.
void remove_flat_folder(const fs::path& path) noexcept {
  // O_DIRECTORY makes the open fail on anything that is not a directory, and O_NOFOLLOW makes it
  // fail when the last component is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // On success the DIR stream owns fd, so fd must not be closed separately after this point.
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  // When fdopendir fails the descriptor is still ours and has to be closed here.
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // A flags value of 0 removes only non-directories, so a subfolder stays in place and the rmdir
    // that follows fails, leaving the folder behind.
    if (name != "." && name != "..") ::unlinkat(fd, entry->d_name, 0);
  }
  ::rmdir(path.c_str());
}

}  // namespace

std::expected<MediaFolder, int> MediaFolder::create(const fs::path& parent) {
  // mkdtemp overwrites the trailing XXXXXX in place, which is why a mutable std::string is passed
  // through data().
  std::string path = (parent / kPrefix).string() + "XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) return std::unexpected(errno);
  // The lock file gets mode 0600, so only the owner can open it.
  auto lock = create_locked_file(fs::path(path) / kLockName, 0600);
  // The folder is still empty at this point, so a plain rmdir is enough to leave nothing behind on
  // failure.
  if (!lock) {
    const int error_number = lock.error();
    ::rmdir(path.c_str());
    return std::unexpected(error_number);
  }
  return MediaFolder(parent, fs::path(std::move(path)), std::move(*lock));
}

// std::exchange leaves other.path_ empty, so the destructor of the moved-from object skips
// deletion and releases only its lock_, which is now empty too.
MediaFolder::MediaFolder(MediaFolder&& other) noexcept
    : parent_(std::move(other.parent_)), path_(std::exchange(other.path_, {})), lock_(std::move(other.lock_)) {}

MediaFolder& MediaFolder::operator=(MediaFolder&& other) noexcept {
  if (this != &other) {
    // The folder this object already owns is deleted before it takes over the other's folder and
    // lock.
    remove();
    parent_ = std::move(other.parent_);
    path_ = std::exchange(other.path_, {});
    lock_ = std::move(other.lock_);
  }
  return *this;
}

MediaFolder::~MediaFolder() { remove(); }

void MediaFolder::remove() noexcept {
  // The folder is deleted while lock_ still holds its lock, so a sweep by another run cannot claim
  // the folder halfway through deletion.
  if (!path_.empty()) remove_flat_folder(path_);
  // Clearing path_ makes a second call do nothing, as happens when a move-assignment is followed
  // by the destructor.
  path_.clear();
  lock_ = UniqueFd();
}

fs::path temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR is treated the same as an unset one, so the result is never an empty path.
  return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path("/tmp");
}

std::string temporary_folder_failure(const fs::path& parent, int error_number) {
  // For example, parent /tmp and ENOSPC give "cannot write to the temporary folder /tmp: "
  // followed by the system's text for ENOSPC.
  return "cannot write to the temporary folder " + parent.string() + ": " + os_error_text(error_number);
}

void remove_abandoned_media_folders(const fs::path& parent, std::chrono::system_clock::time_point run_start) noexcept {
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(parent.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_media_folder_name(entry->d_name)) continue;
    const fs::path path = parent / entry->d_name;
    struct stat info {};
    // lstat does not follow links, so a symbolic link named like a media folder is skipped; the
    // folder must also belong to the effective user.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    // Held until the folder is gone, so that no other run removes it at the same time.
    const UniqueFd lock = take_abandoned_lock(path / kLockName, run_start);
    // The returned descriptor is valid only when the lock file is older than run_start and no
    // process holds its lock.
    if (lock.valid()) remove_flat_folder(path);
  }
}

}  // namespace quillmere::selection
