#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/gallery_records.hpp"
#include "core/result.hpp"

// The photographer's published galleries. Gallery ids go into the path as one encoded segment.
namespace quillmere::gallery {

// GET /galleries; the galleries in the service's order. Default error galleriesFetchFailed.
Result<std::vector<GallerySummary>> list_galleries(std::string_view server_url, const std::string& api_key);

// DELETE /galleries/{id}; default error galleryDeleteFailed. A 2xx reply answers at its head.
Status delete_gallery(std::string_view server_url, std::string_view gallery_id, const std::string& api_key);

// PUT /galleries/{id}/unlock; default error galleryUnlockFailed. A 2xx reply answers at its head.
Status unlock_gallery(std::string_view server_url, std::string_view gallery_id, const std::string& api_key);

}  // namespace quillmere::gallery
