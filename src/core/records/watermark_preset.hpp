#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

struct WatermarkContent {
  enum class Kind { Text, Logo };
  Kind kind = Kind::Text;
  std::string value;  // the text of a Text mark, the file path of a Logo mark

  friend bool operator==(const WatermarkContent&, const WatermarkContent&) = default;
};

enum class WatermarkPosition { TopLeft, TopRight, BottomLeft, BottomRight, Center, Auto, Random };

struct WatermarkPreset {
  WatermarkContent content;
  WatermarkPosition position = WatermarkPosition::BottomRight;
  float opacity = 0.0F;
  float scale = 0.0F;
  float margin = 0.0F;
  std::uint32_t max_dimension = 0;

  friend bool operator==(const WatermarkPreset&, const WatermarkPreset&) = default;
};

// The "preset" argument of publish_gallery, from the parsed invoke arguments. The error is
// the reader's description, which ends the argument error text.
std::expected<WatermarkPreset, std::string> read_watermark_preset(const nlohmann::json& value);

}  // namespace quillmere
