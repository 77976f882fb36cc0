#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_error.hpp"
#include "core/unique_fd.hpp"
#include "selection/media_folder.hpp"

namespace quillmere::selection {

// A downloaded media body, byte for byte as received, held in a file of the run's media
// folder rather than in memory. The file is written through fd() until finish(), then only its
// name is kept, so a long list of media holds no descriptors; it is removed with its MediaFile.
class MediaFile {
 public:
  // An empty file in `folder`, open for writing; errno on failure.
  static std::expected<MediaFile, int> create(std::shared_ptr<const MediaFolder> folder);
  MediaFile(MediaFile&& other) noexcept;
  MediaFile& operator=(MediaFile&& other) noexcept;
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;
  ~MediaFile();

  // The descriptor to write the body to, until finish().
  int fd() const noexcept { return fd_.get(); }
  // Closes the written file: 0, or the errno of a failed close.
  int finish() noexcept { return fd_.close(); }
  // A new descriptor reading the file from its start; errno on failure.
  std::expected<UniqueFd, int> open_for_reading() const;

 private:
  MediaFile(std::shared_ptr<const MediaFolder> folder, std::string path, UniqueFd fd)
      : folder_(std::move(folder)), path_(std::move(path)), fd_(std::move(fd)) {}
  void remove() noexcept;
  std::shared_ptr<const MediaFolder> folder_;  // outlives the file
  std::string path_;
  UniqueFd fd_;
};

struct AnnotationAudio {
  std::string extension;  // as the service sent it; checked before it reaches a file name
  MediaFile bytes;
};

// The downloaded annotation of one photo whose requests all succeeded.
struct AnnotationMedia {
  std::string file_name;
  std::optional<std::string> text;
  std::optional<AnnotationAudio> audio;
  std::optional<MediaFile> drawing;
};

// A photo for which a request failed: the error of its first failed request.
struct AnnotationMediaFailure {
  std::string file_name;
  AppError error;
};

struct AnnotationMediaResults {
  std::vector<AnnotationMedia> media;
  std::vector<AnnotationMediaFailure> failures;
};

}  // namespace quillmere::selection
