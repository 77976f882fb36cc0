#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/app_error.hpp"
#include "selection/unique_fd.hpp"

namespace quillmere::selection {

// A downloaded media body, byte for byte as received, held in an unnamed temporary file
// rather than in memory; the file vanishes with its descriptor.
class MediaFile {
 public:
  // An empty file in the system's temporary folder; errno on failure.
  static std::expected<MediaFile, int> create();
  int fd() const noexcept { return fd_.get(); }

 private:
  explicit MediaFile(UniqueFd fd) : fd_(std::move(fd)) {}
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
