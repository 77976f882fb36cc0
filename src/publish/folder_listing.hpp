#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quillmere {

// One image file lying directly in a folder.
struct FolderImage {
  std::string path;       // folder text joined with the name, lossy UTF-8
  std::string file_name;  // the entry's name, lossy UTF-8
  std::filesystem::path source;  // the real path, bytes as the file system gave them

  friend bool operator==(const FolderImage&, const FolderImage&) = default;
};

// The supported images directly in `folder` whose extension is requested, sorted by name bytes;
// annotation recordings and drawings are not images here.
// Errors: notADirectory, directoryReadFailed.
Result<std::vector<FolderImage>> list_images(std::string folder, const std::vector<std::string>& extensions);

// The answer of the list_images command: [{"path":…,"fileName":…},…].
std::string encode_folder_images(const std::vector<FolderImage>& images);

}  // namespace quillmere
