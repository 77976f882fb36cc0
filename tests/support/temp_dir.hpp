#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere::testing {

// A fresh directory under the system temp folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  std::string str() const { return path_.string(); }
  // Writes `content` to `relative` (creating parent folders) and returns the full path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view content = {}) const;

 private:
  std::filesystem::path path_;
};

}  // namespace quillmere::testing
