#pragma once

#include <curl/curl.h>

// Setting options on an easy handle: every result is kept, and the first failure is what
// result() reports, so a transfer is never started on a handle that is not fully set up.
namespace quillmere::http::curl {

class Options {
 public:
  explicit Options(CURL* handle) noexcept : handle_(handle) {}

  template <typename Value>
  Options& set(CURLoption option, Value value) noexcept {
    if (result_ == CURLE_OK) result_ = curl_easy_setopt(handle_, option, value);
    return *this;
  }

  [[nodiscard]] CURLcode result() const noexcept { return result_; }

 private:
  CURL* handle_;
  CURLcode result_ = CURLE_OK;
};

}  // namespace quillmere::http::curl
