// The strict JSON reader through every reply record the service sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records/account_records.hpp"
#include "core/records/error_body.hpp"
#include "core/records/gallery_records.hpp"
#include "core/records/selection_records.hpp"

// The same bytes go to each reply parser in turn; results are dropped, so only crashes, hangs and
// sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // Each parser gets the whole body as a view over the fuzzer's buffer, which lives until this
  // function returns.
  static_cast<void>(quillmere::parse_error_body(body));
  static_cast<void>(quillmere::parse_account_info(body));
  static_cast<void>(quillmere::parse_account_settings(body));
  static_cast<void>(quillmere::parse_languages_response(body));
  static_cast<void>(quillmere::parse_create_gallery_response(body));
  static_cast<void>(quillmere::parse_list_galleries_response(body));
  static_cast<void>(quillmere::parse_selections_response(body));
  return 0;
}
