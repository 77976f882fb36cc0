#pragma once

#include <expected>

#include "core/app_error.hpp"

namespace quillmere {

// std::expected is not [[nodiscard]] itself: these wrappers make a dropped error fail the build.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, AppError> {
 public:
  using std::expected<T, AppError>::expected;
};

class [[nodiscard]] Status : public std::expected<void, AppError> {
 public:
  using std::expected<void, AppError>::expected;
};

inline std::unexpected<AppError> fail(AppError error) { return std::unexpected<AppError>(std::move(error)); }

}  // namespace quillmere
