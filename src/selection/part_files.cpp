/*
 * Creates uniquely named part files in a folder, each locked for as long as its descriptor stays
 * open, and moves a finished part file to its final name. commit_new places it without replacing
 * anything: it tries renameat2 with RENAME_NOREPLACE, falls back to a hard link, and then to an
 * exclusive-create claim followed by a rename. commit_replacing copies the owner and mode of the
 * replaced file and renames over it. Both sync the folder after success. remove_stale_part_files
 * deletes part files whose lock take_abandoned_lock can claim.
 */
#include "selection/part_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/file_identity.hpp"
#include "core/random_hex.hpp"
#include "selection/run_locks.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;

// The prefix, 16 hex digits and the suffix give names 11 + 16 + 5 = 32 characters long.
constexpr std::string_view kPrefix = ".quillmere-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kHexDigits = 16;
// This is the number of random names create_part_file tries before it gives up with EEXIST.
constexpr int kNameAttempts = 16;

std::string random_part_name() {
  std::string name(kPrefix);
  name += random_hex64();
  name += kSuffix;
  return name;
}

// A bare name such as "a.jpg" has no parent path, so its folder is taken to be the current
// directory.
fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// Makes the folder's new entries durable; a folder that cannot be synced is left as it is.
void sync_folder(const fs::path& folder) noexcept {
  // A failed open or fsync is ignored, because the rename it follows has already happened.
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) static_cast<void>(::fsync(fd.get()));
}

// For file systems with neither a no-replace rename nor hard links: the name is claimed by
// an exclusive create, then the part file is renamed over that claim.
int commit_through_claim(const PartFile& part, const fs::path& target) noexcept {
  // O_EXCL together with O_NOFOLLOW makes the open fail with EEXIST when anything holds the name,
  // including a dangling link.
  UniqueFd claim(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!claim.valid()) return errno;
  if (::rename(part.path.c_str(), target.c_str()) != 0) {
    // errno is saved first because the fstat and lstat calls below may overwrite it.
    const int error_number = errno;
    struct stat own {};
    struct stat current {};
    // The claim is unlinked only while the name still refers to the file this call created; a file
    // placed there by someone else in the meantime is left alone.
    if (::fstat(claim.get(), &own) == 0 && ::lstat(target.c_str(), &current) == 0 && same_file(own, current)) {
      ::unlink(target.c_str());
    }
    return error_number;
  }
  // rename has replaced the claim with the part file, and the claim descriptor closes when the
  // function returns.
  return 0;
}

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

}  // namespace

std::expected<PartFile, int> create_part_file(const fs::path& folder) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    fs::path path = folder / random_part_name();
    // O_EXCL inside create_locked_file reports a name collision as EEXIST, which triggers another
    // attempt with a new random name.
    auto fd = create_locked_file(path, 0666);
    if (fd) return PartFile{std::move(path), std::move(*fd)};
    // Any error other than a collision ends the loop at once.
    if (fd.error() != EEXIST) return std::unexpected(fd.error());
  }
  return std::unexpected(EEXIST);
}

bool is_part_file_name(std::string_view name) noexcept {
  // For example, ".quillmere-0123456789abcdef.part" is accepted, while the same name with
  // uppercase hex digits or with 15 digits is rejected.
  if (name.size() != kPrefix.size() + kHexDigits + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  for (const char c : name.substr(kPrefix.size(), kHexDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

int commit_new(const PartFile& part, const fs::path& target) noexcept {
  int error_number = 0;
  // When renameat2 fails with EEXIST, that error is kept as it is and the part file is unlinked
  // below.
  if (::renameat2(AT_FDCWD, part.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    error_number = errno;
    // These errors mean that renameat2 or its flag is not supported here; link also fails with
    // EEXIST when the name is taken, even by a dangling link.
    if (error_number == EINVAL || error_number == ENOSYS) {
      error_number = ::link(part.path.c_str(), target.c_str()) == 0 ? 0 : errno;
      // These errors mean the file system has no hard links, so the name is claimed instead.
      if (error_number == EPERM || error_number == EOPNOTSUPP) error_number = commit_through_claim(part, target);
    }
    // Still there unless the claim renamed it.
    ::unlink(part.path.c_str());
  }
  // After a fallback through link, the unlink above removed only the extra part name, and the
  // target keeps the data.
  if (error_number == 0) sync_folder(folder_of(target));
  return error_number;
}

int commit_replacing(const PartFile& part, const fs::path& target) noexcept {
  struct stat replaced {};
  // stat follows links, so the permissions come from the file a link at the target points to; when
  // the target is missing, the part file keeps its own.
  if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    // The owner is set before the mode because changing the owner can clear set-user-ID and
    // set-group-ID bits; failures of both calls are ignored.
    static_cast<void>(::fchown(part.fd.get(), replaced.st_uid, replaced.st_gid));
    // The 07777 mask keeps the permission bits together with the setuid, setgid and sticky bits,
    // and drops the file type.
    static_cast<void>(::fchmod(part.fd.get(), replaced.st_mode & 07777));
  }
  if (::rename(part.path.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(part.path.c_str());
    return error_number;
  }
  sync_folder(folder_of(target));
  return 0;
}

void remove_stale_part_files(const fs::path& folder, std::chrono::system_clock::time_point run_start) noexcept {
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_part_file_name(entry->d_name)) continue;
    const fs::path path = folder / entry->d_name;
    // The descriptor is a temporary, so the lock is held until the unlink at the end of this
    // statement has run.
    if (take_abandoned_lock(path, run_start).valid()) ::unlink(path.c_str());
  }
}

}  // namespace quillmere::selection
