#pragma once

#include <expected>

#include "core/app_error.hpp"

namespace quillmere {

template <typename T>
using Result = std::expected<T, AppError>;

using Status = std::expected<void, AppError>;

inline std::unexpected<AppError> fail(AppError error) { return std::unexpected<AppError>(std::move(error)); }

}  // namespace quillmere
