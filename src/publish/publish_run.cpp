#include "publish/publish_run.hpp"

#include "core/memory_reuse.hpp"
#include "core/parallel_for.hpp"
#include "core/worker_pool.hpp"
#include "http/url.hpp"
#include "imaging/photo_pipeline.hpp"
#include "publish/folder_listing.hpp"
#include "publish/publish_progress.hpp"

namespace quillmere {
namespace {

using namespace publish_progress;

// What a publish may keep of the memory its photos freed, beyond what it held before its first
// photo, so that the next photo reuses those pages instead of faulting them in afresh.
constexpr std::uint64_t kKeptBetweenPhotos = 64ULL << 20;

// What a photo job hands back: its result and the placer it borrowed.
struct PhotoJobOutcome {
  Result<imaging::ProcessedPhoto> photo;
  std::unique_ptr<imaging::AutoPlacer> placer;
};

void emit(EventSink& events, PublishProgress progress) {
  (void)emit_publish_progress(events, std::move(progress));  // emission failures never stop a publish
}

// Processes and uploads every photo; on failure tells how many were uploaded before it.
struct PhotoLoopFailure {
  AppError error;
  std::uint64_t uploaded;
};

std::expected<void, PhotoLoopFailure> process_and_upload(const PublishRequest& request,
                                                         const std::vector<FolderImage>& images,
                                                         std::string_view server_url, std::string_view gallery_id,
                                                         http::HttpClient& client, PublishServices& services) {
  std::unique_ptr<imaging::AutoPlacer> placer;
  if (request.preset.position == WatermarkPosition::Auto && services.make_placer) placer = services.make_placer();
  // The photo jobs' parallel loops share these threads; each job ends before the pool does.
  WorkerPool pool(available_cpus() - 1);
  const imaging::PipelineOptions options{.threads = Threads{0, &pool}};
  const std::uint64_t resident_limit = resident_bytes() + kKeptBetweenPhotos;

  const std::uint64_t total = images.size();
  for (std::uint64_t i = 0; i < total; ++i) {
    const FolderImage& image = images[i];
    auto job = services.runtime.run_blocking(
        [source = image.source.string(), preset = request.preset, placer = std::move(placer), options]() mutable {
          auto photo = imaging::process_photo(source, preset, placer.get(), options);
          return PhotoJobOutcome{std::move(photo), std::move(placer)};
        });
    if (!job) {
      return std::unexpected(PhotoLoopFailure{
          AppError::at_path(ErrorCode::ImageDecodeFailed, image.path, "image processing task failed: " + job.error()),
          i});
    }
    placer = std::move(job->placer);
    if (!job->photo) return std::unexpected(PhotoLoopFailure{std::move(job->photo.error()), i});

    {
      const imaging::ProcessedPhoto processed = std::move(*job->photo);
      const PhotoUpload upload{server_url, gallery_id, request.api_key, image.file_name, processed.photo,
                               processed.thumbnail};
      if (auto sent = upload_photo(client, upload, services.events, services.pause); !sent) {
        return std::unexpected(PhotoLoopFailure{std::move(sent.error()), i});
      }
    }  // both JPEGs released before the next photo
    services.release_memory(resident_limit);
    emit(services.events, PhotoUploaded{image.file_name, i + 1, total});
  }
  return {};
}

}  // namespace

std::string public_gallery_link(std::string_view public_base_url, std::string_view access_token) {
  return http::trim_trailing_slashes(public_base_url) + "/g/" + std::string(access_token);
}

Result<PublishResult> run_publish(const PublishRequest& request, PublishServices& services) {
  auto images = list_images(request.source_folder, request.extensions);
  if (!images) return fail(std::move(images.error()));
  const std::uint64_t total = images->size();

  const std::string server_url = http::trim_trailing_slashes(request.server_url);
  http::HttpClient client = http::build_http_client(services.client_options);

  auto gallery = create_gallery(client, server_url, request.api_key, request.gallery);
  if (!gallery) return fail(std::move(gallery.error()));

  const std::string url = public_gallery_link(request.public_base_url, gallery->access_token);
  emit(services.events, Started{total});

  auto done = process_and_upload(request, *images, server_url, gallery->id, client, services);
  services.release_memory(0);  // the placer's buffers, and a failed photo's
  if (!done) {
    emit(services.events, Interrupted{gallery->id, request.gallery.name, done.error().uploaded, total, url});
    return fail(std::move(done.error().error));
  }

  emit(services.events, Finished{gallery->id, url});
  return PublishResult{gallery->id, url};
}

}  // namespace quillmere
