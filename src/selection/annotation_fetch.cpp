/*
 * Downloads each selected photo's annotation recording and drawing into files of one temporary
 * media folder shared by the whole run. fetch_all_annotation_media prepares that folder, then
 * fetches several photos in parallel through fetch_annotation_media, which calls fetch_media_file
 * once per requested file. Each photo yields either its media or a single failure. The results are
 * gathered into two lists, each kept in input order.
 */
#include "selection/annotation_fetch.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/exception_text.hpp"
#include "core/parallel_for.hpp"
#include "http/service_call.hpp"

namespace quillmere::selection {
namespace {

// Photos whose media are fetched at the same time.
constexpr std::size_t kConcurrentPhotos = 8;

// One annotation file of one photo: the 2xx reply body as it came, streamed to a file.
Result<MediaFile> fetch_media_file(const ServiceAccess& access, const SharedMediaFolder& folder,
                                   const std::string& photo_id, std::string_view file_path) {
  const http::DefaultError fallback(ErrorCode::AnnotationsFetchFailed);
  // A media folder that could not be created shows up here, for each file, as that file's failure
  // carrying the creation message.
  if (!folder) return fail(fallback.with_detail(folder.error()));
  // Write errors name the media folder's parent, the temporary folder, together with the system
  // error number.
  const auto write_failure = [&parent = (*folder)->parent()](int error_number) {
    return temporary_folder_failure(parent, error_number);
  };
  auto file = MediaFile::create(*folder);
  if (!file) return fail(fallback.with_detail(write_failure(file.error())));
  const Status fetched = http::call_into_file(
      {.method = http::Method::Get,
       .server_url = access.server_url,
       .path = http::ServicePath("/galleries/").segment(access.gallery_id).then("/photos/").segment(photo_id).then(
           file_path),
       .api_key = &access.api_key,
       .fallback = fallback},
      file->fd(), write_failure);
  if (!fetched) return fail(fetched.error());
  // finish returns 0 on success; any other value is an error number that becomes a write failure.
  if (const int error_number = file->finish(); error_number != 0) {
    return fail(fallback.with_detail(write_failure(error_number)));
  }
  return std::move(*file);
}

}  // namespace

std::variant<AnnotationMedia, AnnotationMediaFailure> fetch_annotation_media(const SelectedPhoto& photo,
                                                                             const ServiceAccess& access,
                                                                             const SharedMediaFolder& folder) {
  const AnnotationInfo& annotation = photo.annotation;
  AnnotationMedia media{photo.file_name, annotation.text, std::nullopt, std::nullopt};

  // Audio flagged without an extension is not fetched, and the media then keep no audio.
  if (annotation.has_audio && annotation.audio_extension) {
    auto recording = fetch_media_file(access, folder, photo.id, "/annotation/audio");
    // Returning here skips the drawing, so a photo fails on its first failed file and any
    // recording already fetched is discarded with the media.
    if (!recording) return AnnotationMediaFailure{photo.file_name, std::move(recording.error())};
    media.audio = AnnotationAudio{*annotation.audio_extension, std::move(*recording)};
  }
  if (annotation.has_drawing) {
    auto drawing = fetch_media_file(access, folder, photo.id, "/annotation/drawing");
    if (!drawing) return AnnotationMediaFailure{photo.file_name, std::move(drawing.error())};
    media.drawing = std::move(*drawing);
  }
  return media;
}

AnnotationMediaResults fetch_all_annotation_media(const std::vector<SelectedPhoto>& selections,
                                                  const ServiceAccess& access) {
  const std::filesystem::path temporary = temporary_folder();
  remove_abandoned_media_folders(temporary, std::chrono::system_clock::now());
  // When there are no selections, no folder is created and no fetch ever reads this value.
  SharedMediaFolder folder = std::unexpected(std::string());
  if (!selections.empty()) {
    if (auto created = MediaFolder::create(temporary); created) {
      folder = std::make_shared<const MediaFolder>(std::move(*created));
    } else {
      // A failed creation is not fatal: every photo that needs a file fails with this message,
      // while text-only photos still succeed.
      folder = std::unexpected(temporary_folder_failure(temporary, created.error()));
    }
  }

  std::vector<std::optional<std::variant<AnnotationMedia, AnnotationMediaFailure>>> results(selections.size());
  // Every result has its own slot. A photo whose fetch throws fails alone.
  parallel_for(selections.size(), Threads{static_cast<unsigned>(kConcurrentPhotos)}, 1,
               [&](std::size_t begin, std::size_t end) {
                 for (std::size_t i = begin; i < end; ++i) {
                   try {
                     results[i] = fetch_annotation_media(selections[i], access, folder);
                   } catch (...) {
                     results[i] = AnnotationMediaFailure{
                         selections[i].file_name,
                         AppError::with_detail(ErrorCode::AnnotationsFetchFailed,
                                               exception_text(std::current_exception()))};
                   }
                 }
               });

  AnnotationMediaResults out;
  // Reserves room for the case where every photo succeeds.
  out.media.reserve(selections.size());
  for (auto& result : results) {
    // Every slot was filled by the loop, so dereferencing is valid. For results media, failure,
    // media, the media list gets entries 0 and 2 and the failures list gets entry 1.
    if (auto* media = std::get_if<AnnotationMedia>(&*result)) {
      out.media.push_back(std::move(*media));
    } else {
      out.failures.push_back(std::move(std::get<AnnotationMediaFailure>(*result)));
    }
  }
  return out;
}

}  // namespace quillmere::selection
