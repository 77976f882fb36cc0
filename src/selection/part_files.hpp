#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/unique_fd.hpp"

// Temporary files that become a placed file only once complete: ".quillmere-{16 hex}.part" in
// the target's folder, held under an exclusive flock while they are written, so that a part
// file nobody holds is known to be left over from a run that was cut short.
namespace quillmere::selection {

// An open, locked, empty part file in `folder`; errno on failure.
struct PartFile {
  std::filesystem::path path;
  UniqueFd fd;
};
std::expected<PartFile, int> create_part_file(const std::filesystem::path& folder);

// True for a name this module gives part files.
bool is_part_file_name(std::string_view name) noexcept;

// Gives the synced part file the final name without replacing anything there: EEXIST when a
// file (or a link, even a dangling one) holds the name. Falls back to link and unlink where
// the file system has no no-replace rename. The part file is gone afterwards either way.
// On success the folder is synced.
int commit_new(const PartFile& part, const std::filesystem::path& target) noexcept;

// Replaces whatever holds the target name with the synced part file; the part file first
// takes the replaced file's permissions (and owner and group where allowed). On success the
// folder is synced; on failure the part file is removed.
int commit_replacing(const PartFile& part, const std::filesystem::path& target) noexcept;

// Removes the part files in `folder` left by runs that ended before `run_start`: our name,
// a regular file last changed before then, and no process holding its lock.
void remove_stale_part_files(const std::filesystem::path& folder,
                             std::chrono::system_clock::time_point run_start) noexcept;

}  // namespace quillmere::selection
