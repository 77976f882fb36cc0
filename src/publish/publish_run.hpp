#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_sink.hpp"
#include "core/memory_reuse.hpp"
#include "core/records/gallery_records.hpp"
#include "core/records/watermark_preset.hpp"
#include "core/result.hpp"
#include "core/task_runtime.hpp"
#include "http/client.hpp"
#include "imaging/mark_placement.hpp"
#include "publish/gallery_creation.hpp"
#include "publish/photo_upload.hpp"

namespace quillmere {

// Everything the user asked for in one publish.
struct PublishRequest {
  std::string server_url;
  std::string public_base_url;
  CreateGalleryRequest gallery;
  std::string source_folder;
  std::vector<std::string> extensions;
  WatermarkPreset preset;
  std::string api_key;
};

// Builds the face-avoiding placer of a publish; called once, only for position `auto`.
using PlacerFactory = std::function<std::unique_ptr<imaging::AutoPlacer>()>;

struct PublishServices {
  TaskRuntime& runtime;
  EventSink& events;
  PlacerFactory make_placer;
  RetryPause pause = TaskRuntime::sleep_for;
  // Hands freed memory back to the system when the process holds more than the resident
  // limit it is given (0: always); called after each photo's upload and when the loop ends.
  std::function<void(std::uint64_t resident_limit)> release_memory = release_freed_memory;
  http::ClientOptions client_options{};
};

// Lists the folder, creates the gallery, then processes (on the blocking pool) and uploads
// each photo in turn, reporting on "watermark://publish-progress". Nothing is rolled back.
Result<PublishResult> run_publish(const PublishRequest& request, PublishServices& services);

// `base` with every trailing "/" removed, then "/g/", then the token as received.
std::string public_gallery_link(std::string_view public_base_url, std::string_view access_token);

}  // namespace quillmere
