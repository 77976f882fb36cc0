/*
 * Places files in the output folder so that a final name only ever holds complete, synced content.
 * place handles Skip and an early already-exists failure, then place_through_part has a FillFn
 * write into a new part file, syncs it and hands it to commit_new or commit_replacing. The fill
 * either copies from an open descriptor, trying a kernel copy before a read/write loop, or writes
 * a buffer in memory, so photos, companions and sidecars share one path.
 */
#include "selection/file_placement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "core/os_error.hpp"
#include "core/unique_fd.hpp"
#include "core/write_all.hpp"
#include "selection/file_names.hpp"
#include "selection/part_files.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBufferSize = 256 * 1024;
constexpr std::size_t kKernelCopyChunk = 64 * 1024 * 1024;

// Writes the new content into an open, empty file.
using FillFn = std::function<std::expected<void, IoError>(int fd)>;

std::unexpected<IoError> os_failure(int error_number) { return std::unexpected(IoError::from_errno(error_number)); }

std::expected<void, IoError> write_bytes(int fd, std::span<const std::byte> bytes) {
  if (auto written = write_all(fd, bytes); !written) {
    // An error of 0 carries no errno, so a fixed text replaces the system message.
    if (written.error() == 0) return std::unexpected(IoError{0, "failed to write whole buffer"});
    return os_failure(written.error());
  }
  return {};
}

// Lets the kernel copy (or share extents) when both files allow it. Returns false, having
// copied nothing, when it could not, so the caller streams instead.
std::expected<bool, IoError> kernel_copy(int from, int to) {
  bool copied_any = false;
  for (;;) {
    // Null offsets use and advance each descriptor's own file position; each call asks for up to
    // 64 MiB.
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kKernelCopyChunk, 0);
    if (copied > 0) {
      copied_any = true;
      continue;
    }
    // Nothing copied at all: an empty file, or a file system that reports no data this way;
    // streaming tells the two apart.
    if (copied == 0) return copied_any;
    if (errno == EINTR) continue;
    // Falling back is allowed only while nothing has been copied; after a partial copy the same
    // errors are returned as failures.
    if (!copied_any && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                        errno == EPERM || errno == EBADF)) {
      return false;
    }
    return os_failure(errno);
  }
}

std::expected<void, IoError> stream_copy(int from, int to) {
  auto kernel = kernel_copy(from, to);
  if (!kernel) return std::unexpected(std::move(kernel.error()));
  // A kernel copy that moved bytes stopped at end of file, so nothing is left to stream.
  if (*kernel) return {};
  std::vector<std::byte> buffer(kCopyBufferSize);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (got == 0) return {};
    // Only the bytes actually read are written; the loop reads again until read returns 0.
    if (auto written = write_bytes(to, std::span(buffer).first(static_cast<std::size_t>(got))); !written) {
      return written;
    }
  }
}

// Writes the new content into a part file next to the target and hands the synced, complete
// file to `commit`; a part file that is not committed is removed.
IoResult place_through_part(const fs::path& target, const FillFn& fill,
                            int (*commit)(const PartFile&, const fs::path&) noexcept) {
  // A target with no folder part gets its part file in the current directory, so part file and
  // target share a folder.
  auto part = create_part_file(target.has_parent_path() ? target.parent_path() : fs::path("."));
  if (!part) return os_failure(part.error());
  auto filled = fill(part->fd.get());
  // fsync runs only after a successful fill, and its failure is handled like a failed fill.
  if (filled && ::fsync(part->fd.get()) != 0) filled = os_failure(errno);
  if (!filled) {
    ::unlink(part->path.c_str());
    return std::unexpected(std::move(filled.error()));
  }
  if (const int error_number = commit(*part, target); error_number != 0) return os_failure(error_number);
  return WriteOutcome::Written;
}

IoResult place(const fs::path& target, ConflictMode mode, const FillFn& fill) {
  // lstat-based, so an existing folder or dangling link also makes Skip return Skipped, before any
  // part file is created.
  if (mode == ConflictMode::Skip && target_exists(target)) return WriteOutcome::Skipped;
  // Fails early, before any copying, when the name is already taken; commit_new still
  // refuses a file that appears meanwhile.
  if (mode != ConflictMode::Overwrite && target_exists(target)) return os_failure(EEXIST);
  // Skip with no target falls through to commit_new, so a target appearing during the write fails
  // instead of being skipped.
  return place_through_part(target, fill, mode == ConflictMode::Overwrite ? &commit_replacing : &commit_new);
}

}  // namespace

bool IoError::already_exists() const noexcept { return os_code == EEXIST; }

IoError IoError::from_errno(int error_number) { return IoError{error_number, os_error_text(error_number)}; }

AppError placement_error(IoError error, std::string file_name, std::string copy_failed_name) {
  if (error.already_exists()) return AppError::for_file(ErrorCode::DestinationFileExists, std::move(file_name));
  return AppError::for_file(ErrorCode::CopyFailed, std::move(copy_failed_name), std::move(error.text));
}

AppError placement_error(IoError error, std::string file_name) {
  std::string copy_failed_name = file_name;
  return placement_error(std::move(error), std::move(file_name), std::move(copy_failed_name));
}

ConflictMode conflict_mode_for(std::string_view name, const NameSet& overwrite, const NameSet& skip) {
  if (overwrite.contains(name)) return ConflictMode::Overwrite;
  if (skip.contains(name)) return ConflictMode::Skip;
  return ConflictMode::CreateNew;
}

bool target_exists(const fs::path& path) noexcept {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

IoResult copy_with_conflict_mode(const fs::path& source, const fs::path& target, ConflictMode mode) {
  // The source is opened before the conflict check, so an unreadable source fails even where the
  // target would have been skipped.
  UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return os_failure(errno);
  return place(target, mode, [&from](int to) { return stream_copy(from.get(), to); });
}

IoResult write_sidecar_file(const fs::path& target, std::span<const std::byte> content, ConflictMode mode) {
  return place(target, mode, [content](int to) { return write_bytes(to, content); });
}

IoResult write_sidecar_content(const fs::path& target, const SidecarContent& content, ConflictMode mode) {
  if (const auto* text = std::get_if<std::string_view>(&content)) {
    return write_sidecar_file(target, std::as_bytes(std::span(*text)), mode);
  }
  const MediaFile& media = *std::get<const MediaFile*>(content);
  return place(target, mode, [&media](int to) -> std::expected<void, IoError> {
    // Each placement opens a fresh read descriptor, so reading starts at offset 0 whatever was
    // written through fd().
    auto from = media.open_for_reading();
    if (!from) return os_failure(from.error());
    return stream_copy(from->get(), to);
  });
}

Result<WriteOutcome> export_one_file(std::string_view source_folder, std::string_view output_folder,
                                     std::string_view file_name, const NameSet& overwrite, const NameSet& skip) {
  const std::string name(file_name);
  const auto component = plain_file_name(file_name);
  // Errors carry the name as received while paths use only the component: "./a.jpg" is rejected,
  // and "a.jpg/" becomes "a.jpg".
  if (!component) return fail(AppError::for_file(ErrorCode::UnsafeFileName, name));

  const fs::path source = fs::path(std::string(source_folder)) / std::string(*component);
  struct stat info {};
  // stat follows links, so a link to a regular photo is exported, while a folder or dangling link
  // is reported missing.
  if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail(AppError::for_file(ErrorCode::SourcePhotoMissing, name));
  }

  const fs::path target = fs::path(std::string(output_folder)) / std::string(*component);
  // The conflict mode is looked up by the name as received, not by the extracted component.
  auto placed = copy_with_conflict_mode(source, target, conflict_mode_for(file_name, overwrite, skip));
  if (placed) return *placed;
  return fail(placement_error(std::move(placed.error()), name));
}

}  // namespace quillmere::selection
