#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>

#include "core/unique_fd.hpp"

namespace quillmere::selection {

// The folder that holds one run's downloaded media: "quillmere-media-XXXXXX" in the system's
// temporary folder, with a lock file locked while the run lives. A folder whose lock nobody
// holds was left by a run that was killed and is removed by the next run.
class MediaFolder {
 public:
  // A new, empty folder under `parent`; errno on failure.
  static std::expected<MediaFolder, int> create(const std::filesystem::path& parent);
  MediaFolder(MediaFolder&& other) noexcept;
  MediaFolder& operator=(MediaFolder&& other) noexcept;
  MediaFolder(const MediaFolder&) = delete;
  MediaFolder& operator=(const MediaFolder&) = delete;
  // Removes the folder with whatever it still holds.
  ~MediaFolder();

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  MediaFolder(std::filesystem::path path, UniqueFd lock) : path_(std::move(path)), lock_(std::move(lock)) {}
  void remove() noexcept;
  std::filesystem::path path_;
  UniqueFd lock_;
};

// Shared by the media files it holds, so that it goes with the last of them.
using SharedMediaFolder = std::expected<std::shared_ptr<const MediaFolder>, int>;

// $TMPDIR, or /tmp where it is unset or empty.
std::filesystem::path temporary_folder();

// Removes the media folders under `parent` left by runs that ended before `run_start`: our
// name, owned by this user, and a lock file that no process holds.
void remove_abandoned_media_folders(const std::filesystem::path& parent,
                                    std::chrono::system_clock::time_point run_start) noexcept;

}  // namespace quillmere::selection
