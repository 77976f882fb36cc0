#pragma once

#include <webkit2/webkit2.h>

#include "shell/assets/asset_table.hpp"

namespace quillmere::shell {

inline constexpr const char* kAssetScheme = "quillmere";

// Registers the asset scheme on `context`, secure and CORS-enabled, serving `table`. The
// table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& table);

}  // namespace quillmere::shell
