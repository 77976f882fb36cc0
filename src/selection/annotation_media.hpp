#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app_error.hpp"

namespace quillmere::selection {

// Reply bodies are kept as received, byte for byte.
struct AnnotationAudio {
  std::string extension;  // as the service sent it; checked before it reaches a file name
  std::string bytes;
};

// The downloaded annotation of one photo whose requests all succeeded.
struct AnnotationMedia {
  std::string file_name;
  std::optional<std::string> text;
  std::optional<AnnotationAudio> audio;
  std::optional<std::string> drawing;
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
