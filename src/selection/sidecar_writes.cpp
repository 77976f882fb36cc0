/*
 * Pairs each sidecar planned for downloaded media with the content to write, pointing into the
 * media instead of copying it.
 */
#include "selection/sidecar_writes.hpp"

#include <string_view>

#include "selection/sidecar_plan.hpp"

namespace quillmere::selection {
namespace {

// The plan only holds a kind whose part the media carry.
SidecarContent content_of(const AnnotationMedia& media, SidecarKind kind) {
  // Each case dereferences without checking, so the kinds passed in must come from plan_sidecars
  // on the same media.
  switch (kind) {
    case SidecarKind::Comment:
      return std::string_view(*media.text);
    case SidecarKind::Recording:
      return &media.audio->bytes;
    case SidecarKind::Drawing:
      return &*media.drawing;
  }
  // Reached only for a value outside the three kinds; it yields empty text.
  return std::string_view();
}

}  // namespace

std::vector<SidecarWrite> sidecar_writes(const AnnotationMedia& media) {
  std::vector<SidecarWrite> writes;
  for (PlannedSidecar& sidecar : plan_sidecars(media)) {
    // The content borrows from `media`, so the writes must not outlive it.
    writes.push_back({std::move(sidecar.name), content_of(media, sidecar.kind)});
  }
  return writes;
}

}  // namespace quillmere::selection
