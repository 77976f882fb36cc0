/*
 * Copies photos and writes sidecar files into an output folder, resolving name conflicts in one of
 * three ways. place chooses the way: Skip returns Skipped when the target exists; Overwrite fills
 * a randomly named file in the same folder, fsyncs it and renames it over the target; every other
 * mode creates the target exclusively, so a name that is already taken fails with EEXIST. The
 * content comes from a FillFn, which is stream_copy for files and write_all for byte spans. A file
 * this code created is removed after a failure only while the name still refers to it.
 * export_one_file checks the name and the source and maps failures to AppError codes.
 */
#include "selection/placement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "core/os_error.hpp"
#include "core/unique_fd.hpp"
#include "selection/file_names.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;

// stream_copy uses a 256 KiB read buffer, and each copy_file_range call may move up to 64 MiB.
constexpr std::size_t kCopyBufferSize = 256 * 1024;
constexpr std::size_t kKernelCopyChunk = 64 * 1024 * 1024;
constexpr int kTempNameAttempts = 16;

// Writes the new content into an open, empty file.
using FillFn = std::function<std::expected<void, IoError>(int fd)>;

// Wraps an errno value in an IoError that also carries the system's text for it.
std::unexpected<IoError> os_failure(int error_number) { return std::unexpected(IoError::from_errno(error_number)); }

std::expected<void, IoError> write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    // write may write fewer bytes than asked for, so the loop moves forward by what was written
    // and tries again with the rest.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    // A write that returns 0 is treated as a failure so that the loop cannot spin forever.
    if (written == 0) return std::unexpected(IoError{0, "failed to write whole buffer"});
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// Lets the kernel copy (or share extents) when both files allow it. Returns false, having
// copied nothing, when it could not, so the caller streams instead.
std::expected<bool, IoError> kernel_copy(int from, int to) {
  bool copied_any = false;
  for (;;) {
    // With null offsets both file positions advance, and a return of 0 means the end of the source
    // has been reached.
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kKernelCopyChunk, 0);
    if (copied > 0) {
      copied_any = true;
      continue;
    }
    // Nothing copied at all: an empty file, or a file system that reports no data this way;
    // streaming tells the two apart.
    if (copied == 0) return copied_any;
    if (errno == EINTR) continue;
    // These errors lead to streaming only while nothing has been copied yet; once some bytes have
    // gone through, any error is reported.
    if (!copied_any && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                        errno == EPERM || errno == EBADF)) {
      return false;
    }
    return os_failure(errno);
  }
}

std::expected<void, IoError> stream_copy(int from, int to) {
  // When kernel_copy returns false nothing has been read, so the read loop below starts at the
  // beginning of the source.
  auto kernel = kernel_copy(from, to);
  if (!kernel) return std::unexpected(std::move(kernel.error()));
  if (*kernel) return {};
  // The buffer is allocated only when the kernel copy did not happen.
  std::vector<std::byte> buffer(kCopyBufferSize);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (got == 0) return {};
    // Each chunk read is passed to write_all, so a short write never loses bytes.
    if (auto written = write_all(to, std::span(buffer).first(static_cast<std::size_t>(got))); !written) {
      return written;
    }
  }
}

// Removes the entry at `path` only when it is still the file behind `fd`: a file someone
// else put there in the meantime is never removed.
void remove_own_file(const fs::path& path, int fd) noexcept {
  struct stat own {};
  struct stat current {};
  // When either file cannot be examined, nothing is removed.
  if (::fstat(fd, &own) != 0 || ::lstat(path.c_str(), &current) != 0) return;
  if (own.st_dev == current.st_dev && own.st_ino == current.st_ino) ::unlink(path.c_str());
}

// Fills and closes a file this placement created; removes it again when that fails.
std::expected<void, IoError> finish_created(const fs::path& path, UniqueFd& fd, const FillFn& fill, bool sync) {
  auto filled = fill(fd.get());
  // fsync runs only when the fill succeeded and the caller asked for it; replace_through_temp asks
  // so that the data is on disk before the rename.
  if (filled && sync && ::fsync(fd.get()) != 0) filled = os_failure(errno);
  if (!filled) {
    remove_own_file(path, fd.get());
    return filled;
  }
  struct stat own {};
  // The file's identity is read before close, because after close the descriptor can no longer be
  // used to tell whether the name still refers to this file.
  const bool have_identity = ::fstat(fd.get(), &own) == 0;
  // close may report a write error that surfaces only at that point; the file is then removed only
  // while the name still refers to it.
  if (const int close_error = fd.close(); close_error != 0) {
    struct stat current {};
    if (have_identity && ::lstat(path.c_str(), &current) == 0 && current.st_dev == own.st_dev &&
        current.st_ino == own.st_ino) {
      ::unlink(path.c_str());
    }
    return os_failure(close_error);
  }
  return {};
}

IoResult create_exclusive(const fs::path& target, const FillFn& fill) {
  // O_EXCL makes the open fail with EEXIST when the target exists, which the caller reports as
  // DestinationFileExists.
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) return os_failure(errno);
  if (auto done = finish_created(target, fd, fill, false); !done) return std::unexpected(std::move(done.error()));
  return WriteOutcome::Written;
}

std::string temp_name() {
  std::random_device device;
  // Two 32-bit draws are combined: the first is shifted into the upper half and XORed with the
  // second.
  const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string name = ".quillmere-";
  // The shifts go from 60 down to 0 in steps of 4, giving 16 hex digits, most significant first;
  // for example, a value ending in 0xab ends the digits with "ab".
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(value >> shift) & 0xFU];
  name += ".part";
  return name;
}

IoResult replace_through_temp(const fs::path& target, const FillFn& fill) {
  // The temporary file sits in the target's folder, so the rename stays on one file system and
  // replaces the target in a single step.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < kTempNameAttempts && !fd.valid(); ++attempt) {
    temp = folder / temp_name();
    fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // Only a name collision leads to another attempt; any other error is returned at once.
    if (!fd.valid() && errno != EEXIST) return os_failure(errno);
  }
  if (!fd.valid()) return std::unexpected(IoError{0, "no free temporary file name"});
  if (auto done = finish_created(temp, fd, fill, true); !done) return std::unexpected(std::move(done.error()));
  // When the rename fails, the filled temporary file is unlinked so that it is not left behind.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temp.c_str());
    return os_failure(error_number);
  }
  return WriteOutcome::Written;
}

IoResult place(const fs::path& target, ConflictMode mode, const FillFn& fill) {
  // For Skip with a missing target, execution falls through to the exclusive create, so a target
  // that appears in the meantime fails with EEXIST.
  if (mode == ConflictMode::Skip && target_exists(target)) return WriteOutcome::Skipped;
  if (mode == ConflictMode::Overwrite) return replace_through_temp(target, fill);
  return create_exclusive(target, fill);
}

}  // namespace

bool IoError::already_exists() const noexcept { return os_code == EEXIST; }

IoError IoError::from_errno(int error_number) { return IoError{error_number, os_error_text(error_number)}; }

// overwrite is checked first, so a name in both sets is overwritten.
ConflictMode conflict_mode_for(std::string_view name, const NameSet& overwrite, const NameSet& skip) {
  if (overwrite.contains(name)) return ConflictMode::Overwrite;
  if (skip.contains(name)) return ConflictMode::Skip;
  return ConflictMode::CreateNew;
}

bool target_exists(const fs::path& path) noexcept {
  struct stat info {};
  // stat follows links, so a dangling link counts as absent here, while the exclusive create later
  // runs into it and reports EEXIST.
  return ::stat(path.c_str(), &info) == 0;
}

IoResult copy_with_conflict_mode(const fs::path& source, const fs::path& target, ConflictMode mode) {
  UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return os_failure(errno);
  // The lambda holds from by reference; this is valid because place calls it before returning,
  // while from is still in scope.
  return place(target, mode, [&from](int to) { return stream_copy(from.get(), to); });
}

IoResult write_sidecar_file(const fs::path& target, std::span<const std::byte> content, ConflictMode mode) {
  // Only the span is copied into the lambda, so the bytes it points to must stay valid until place
  // returns.
  return place(target, mode, [content](int to) { return write_all(to, content); });
}

Result<WriteOutcome> export_one_file(std::string_view source_folder, std::string_view output_folder,
                                     std::string_view file_name, const NameSet& overwrite, const NameSet& skip) {
  const std::string name(file_name);
  // Names that plain_file_name rejects fail with UnsafeFileName before any file is touched.
  const auto component = plain_file_name(file_name);
  if (!component) return fail(AppError::for_file(ErrorCode::UnsafeFileName, name));

  const fs::path source = fs::path(std::string(source_folder)) / std::string(*component);
  struct stat info {};
  // stat follows links, so a link to a regular file is accepted as a source.
  if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail(AppError::for_file(ErrorCode::SourcePhotoMissing, name));
  }

  const fs::path target = fs::path(std::string(output_folder)) / std::string(*component);
  // The conflict mode is looked up with the name as given, while the paths use the component
  // returned by plain_file_name.
  auto placed = copy_with_conflict_mode(source, target, conflict_mode_for(file_name, overwrite, skip));
  if (placed) return *placed;
  // EEXIST maps to DestinationFileExists; every other error maps to CopyFailed and carries the
  // system's text.
  if (placed.error().already_exists()) return fail(AppError::for_file(ErrorCode::DestinationFileExists, name));
  return fail(AppError::for_file(ErrorCode::CopyFailed, name, std::move(placed.error().text)));
}

}  // namespace quillmere::selection
