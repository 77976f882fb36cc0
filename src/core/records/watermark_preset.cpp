#include "core/records/watermark_preset.hpp"

#include <nlohmann/json.hpp>

namespace quillmere {

std::expected<WatermarkPreset, std::string> read_watermark_preset(const nlohmann::json&) {
  return std::unexpected(std::string("preset reader not built yet"));
}

}  // namespace quillmere
