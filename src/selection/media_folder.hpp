#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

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
  // The folder it was made in.
  const std::filesystem::path& parent() const noexcept { return parent_; }

 private:
  MediaFolder(std::filesystem::path parent, std::filesystem::path path, UniqueFd lock)
      : parent_(std::move(parent)), path_(std::move(path)), lock_(std::move(lock)) {}
  void remove() noexcept;
  std::filesystem::path parent_;
  std::filesystem::path path_;
  UniqueFd lock_;
};

// Shared by the media files it holds, so that it goes with the last of them; or the detail of
// why it could not be made.
using SharedMediaFolder = std::expected<std::shared_ptr<const MediaFolder>, std::string>;

// The detail of a failure to make or write media files under `parent`, which names the folder
// so that the user knows which disk to free: "cannot write to the temporary folder {parent}:
// {system's text}".
std::string temporary_folder_failure(const std::filesystem::path& parent, int error_number);

// $TMPDIR, or /tmp where it is unset or empty.
std::filesystem::path temporary_folder();

// Removes the media folders under `parent` left by runs that ended before `run_start`: our
// name, owned by this user, and a lock file that no process holds.
void remove_abandoned_media_folders(const std::filesystem::path& parent,
                                    std::chrono::system_clock::time_point run_start) noexcept;

}  // namespace quillmere::selection
