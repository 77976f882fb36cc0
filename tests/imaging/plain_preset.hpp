#pragma once

#include "core/records/watermark_preset.hpp"

namespace quillmere::testing {

// A small text mark at half opacity, photos fitted to 2048 pixels.
inline WatermarkPreset plain_preset() {
  WatermarkPreset preset;
  preset.content = {WatermarkContent::Kind::Text, "Q"};
  preset.opacity = 0.5F;
  preset.scale = 0.1F;
  preset.max_dimension = 2048;
  return preset;
}

}  // namespace quillmere::testing
