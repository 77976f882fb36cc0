/*
 * Checks and prepares folders before an export, using stat on the text converted by os_path, so
 * links are followed. A text that os_path cannot convert counts as missing in the checks and fails
 * with EINVAL's text in create_output_folder.
 */
#include "selection/folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/file_identity.hpp"
#include "core/os_error.hpp"
#include "core/os_path.hpp"

namespace quillmere::selection {
namespace {

bool stat_path(std::string_view path, struct stat& info) noexcept {
  const auto os = os_path(path);
  // A failed conversion and a failed stat both give false, so callers cannot tell them apart.
  return os && ::stat(os->c_str(), &info) == 0;
}

}  // namespace

bool is_existing_directory(std::string_view folder) noexcept {
  struct stat info {};
  return stat_path(folder, info) && S_ISDIR(info.st_mode);
}

Status require_directory(std::string_view folder) {
  if (is_existing_directory(folder)) return {};
  // The error's path is the text as given, not the converted path.
  return fail(AppError::at_path(ErrorCode::NotADirectory, std::string(folder)));
}

Status create_output_folder(std::string_view folder) {
  const std::string text(folder);
  const auto os = os_path(folder);
  if (!os) return fail(AppError::at_path(ErrorCode::OutputDirUnavailable, text, os_error_text(EINVAL)));
  std::error_code error;
  std::filesystem::create_directories(*os, error);
  // create_directories reports success for an existing folder only; anything else at that
  // path (a file, a dangling link) is an error.
  if (!error && !is_existing_directory(folder)) error = std::make_error_code(std::errc::not_a_directory);
  if (error) return fail(AppError::at_path(ErrorCode::OutputDirUnavailable, text, os_error_text(error)));
  return {};
}

bool same_directory(std::string_view first, std::string_view second) noexcept {
  struct stat a {};
  struct stat b {};
  // Both must be inspectable; same_file then compares the two stat records.
  return stat_path(first, a) && stat_path(second, b) && same_file(a, b);
}

}  // namespace quillmere::selection
