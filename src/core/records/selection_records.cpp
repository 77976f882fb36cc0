#include "core/records/selection_records.hpp"

#include <nlohmann/json.hpp>

namespace quillmere {

std::expected<std::vector<SelectedPhoto>, std::string> deserialize_selected_photo_list(const nlohmann::json&) {
  return std::unexpected(std::string("selection reader not built yet"));
}

}  // namespace quillmere
