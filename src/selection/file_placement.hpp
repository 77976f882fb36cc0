#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.hpp"
#include "selection/annotation_media.hpp"

namespace quillmere::selection {

// How a placement treats a target that already exists.
enum class ConflictMode { CreateNew, Overwrite, Skip };

enum class WriteOutcome { Written, Skipped };

using NameSet = std::set<std::string, std::less<>>;

// An I/O failure of a placement. `text` is the display text: "{message} (os error {code})"
// for a system error, a short description otherwise.
struct IoError {
  int os_code = 0;  // 0 when the system reported no error number
  std::string text;

  // The target exists (the new file could not be created exclusively).
  bool already_exists() const noexcept;
  static IoError from_errno(int error_number);
};

using IoResult = std::expected<WriteOutcome, IoError>;

// A failed placement as the error of its file: destinationFileExists naming `file_name` when
// the target exists, else copyFailed naming `copy_failed_name` with the error's text.
AppError placement_error(IoError error, std::string file_name, std::string copy_failed_name);
AppError placement_error(IoError error, std::string file_name);

// Overwrite when the name is in the overwrite set (tested first), else Skip when it is in the
// skip set, else CreateNew. Names compare exactly.
ConflictMode conflict_mode_for(std::string_view name, const NameSet& overwrite, const NameSet& skip);

// True when a directory entry of that name can be inspected; a folder counts, and so does a
// link, even one whose target is missing.
bool target_exists(const std::filesystem::path& path) noexcept;

// Copies the source's bytes to the target under `mode`. The content is always written to a
// part file in the target's folder (see part_files.hpp), synced, and only then given the
// final name, so a final name never holds a partly written file, even after a crash.
// - CreateNew and Skip: an existing target, also one created while the content was being
//   written, fails with an already-exists error and is left untouched.
// - Overwrite: the part file takes the replaced file's permissions, owner and group, then
//   replaces the target's directory entry. A target that is a link (symbolic or hard) to
//   another file thus leaves that file intact, and a failure midway leaves the old target.
// Only the contents are copied.
IoResult copy_with_conflict_mode(const std::filesystem::path& source, const std::filesystem::path& target,
                                 ConflictMode mode);

// Places `content` at the target under the same rules; an empty buffer gives an empty file.
IoResult write_sidecar_file(const std::filesystem::path& target, std::span<const std::byte> content,
                            ConflictMode mode);

// What a sidecar holds: a text in memory or a downloaded media file.
using SidecarContent = std::variant<std::string_view, const MediaFile*>;
IoResult write_sidecar_content(const std::filesystem::path& target, const SidecarContent& content,
                               ConflictMode mode);

// Places one selected photo from the source folder into the output folder. Errors:
// unsafeFileName, sourcePhotoMissing, destinationFileExists, copyFailed; each carries
// `file_name` exactly as received.
Result<WriteOutcome> export_one_file(std::string_view source_folder, std::string_view output_folder,
                                     std::string_view file_name, const NameSet& overwrite, const NameSet& skip);

}  // namespace quillmere::selection
