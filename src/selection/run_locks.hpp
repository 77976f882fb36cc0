#pragma once

#include <chrono>
#include <expected>
#include <filesystem>

#include "core/unique_fd.hpp"

// Files held under an exclusive flock by the process that made them for as long as it keeps
// them open, also when it is killed: a file nobody holds was left by a run that is over.
namespace quillmere::selection {

// Creates `path` (it must not exist yet) and locks it; errno on failure.
std::expected<UniqueFd, int> create_locked_file(const std::filesystem::path& path, int mode);

// The lock of `path` when it is a regular file, not a link, last changed before `run_start`
// and held by no process; the descriptor keeps it. An invalid descriptor otherwise.
UniqueFd take_abandoned_lock(const std::filesystem::path& path,
                             std::chrono::system_clock::time_point run_start) noexcept;

}  // namespace quillmere::selection
