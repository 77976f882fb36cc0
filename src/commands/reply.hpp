#pragma once

#include <string>

#include "core/app_error.hpp"
#include "core/result.hpp"

namespace quillmere {

// A command's answer: the JSON text that resolves the call, or the JSON value that rejects it.
struct Reply {
  bool ok = false;
  std::string json;

  static Reply resolve(std::string json_text) { return Reply{true, std::move(json_text)}; }
  static Reply reject(std::string json_value) { return Reply{false, std::move(json_value)}; }
  static Reply error(AppError error) { return reject(app_error_to_invoke_error(std::move(error))); }
  // A Result whose value is already JSON text.
  static Reply from(Result<std::string> result) {
    return result ? resolve(std::move(*result)) : error(std::move(result.error()));
  }
  // The encoded value of a success, or the error's rejection.
  template <typename T, typename Encode>
  static Reply encoded(const Result<T>& result, Encode&& encode) {
    return result ? resolve(encode(*result)) : error(result.error());
  }
  // JSON null for a success, or the error's rejection.
  static Reply null_or(const Status& status) { return status ? resolve("null") : error(status.error()); }
};

}  // namespace quillmere
