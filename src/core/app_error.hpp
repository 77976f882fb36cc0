#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// Every failure a command reports. The wire code is the camelCase name of the enumerator.
enum class ErrorCode : std::uint8_t {
  NotADirectory,
  DirectoryReadFailed,
  OutputDirUnavailable,
  ExportOutputSameAsSource,
  FontLoadFailed,
  LogoUnreadable,
  LogoEmpty,
  ImageDecodeFailed,
  ImageEncodeFailed,
  GalleryCreateFailed,
  GalleryLimitReached,
  GalleryNameTooLong,
  GallerySubtitleTooLong,
  ClientReferenceTooLong,
  InvalidTargetSelectionCount,
  PhotoLimitReached,
  TotalPhotoLimitReached,
  PhotoResolutionExceeded,
  ThumbnailResolutionExceeded,
  InvalidPhotoData,
  FileNameTooLong,
  LogoRequiresPaidPlan,
  Unauthorized,
  AppUpdateRequired,
  PhotoUploadFailed,
  SelectionsFetchFailed,
  AnnotationsFetchFailed,
  GalleriesFetchFailed,
  AccountPlanFetchFailed,
  AccountSettingsFetchFailed,
  InvalidNotificationEmail,
  NotificationEmailUpdateFailed,
  LanguagesFetchFailed,
  InvalidLanguage,
  LanguageUpdateFailed,
  InvalidStyle,
  GalleryDeleteFailed,
  GalleryUnlockFailed,
  LogoUploadFailed,
  LogoDeleteFailed,
  SourcePhotoMissing,
  UnsafeFileName,
  CopyFailed,
  DestinationFileExists,
};

inline constexpr std::size_t kErrorCodeCount = 44;

// Which text fields a variant carries: an optional subject (path or file name) then an optional detail.
enum class SubjectField : std::uint8_t { None, Path, FileName };

struct ErrorShape {
  std::string_view code;
  SubjectField subject;
  bool has_detail;
};

const ErrorShape& error_shape(ErrorCode code) noexcept;
std::string_view error_code_name(ErrorCode code) noexcept;

// A command error: a code plus the text fields of its variant. Fields the variant does not
// carry are always empty. Build with the named constructors so the shape always matches.
class AppError {
 public:
  static AppError plain(ErrorCode code);
  static AppError with_detail(ErrorCode code, std::string detail);
  static AppError at_path(ErrorCode code, std::string path);
  static AppError at_path(ErrorCode code, std::string path, std::string detail);
  static AppError for_file(ErrorCode code, std::string file_name);
  static AppError for_file(ErrorCode code, std::string file_name, std::string detail);

  ErrorCode code() const noexcept { return code_; }
  std::string_view code_name() const noexcept { return error_code_name(code_); }
  const ErrorShape& shape() const noexcept { return error_shape(code_); }
  // The path or file name, whichever the variant carries.
  const std::string& subject() const noexcept { return subject_; }
  const std::string& detail() const noexcept { return detail_; }

  friend bool operator==(const AppError&, const AppError&) = default;

 private:
  AppError(ErrorCode code, std::string subject, std::string detail);

  ErrorCode code_;
  std::string subject_;
  std::string detail_;
};

// The copy that code-table lookups and progress events use.
inline AppError clone_app_error(const AppError& error) { return error; }

class JsonWriter;

// Value form: keys sorted ("code", "detail", then "fileName" or "path"). This is the rejection
// value of a call, as compact JSON text.
std::string app_error_to_value(const AppError& error);
// Text form, keys in declared order ("code", subject, "detail"); used inside progress events.
void write_app_error_json(const AppError& error, JsonWriter& writer);
// The JSON value text a call is rejected with. Never fails.
std::string app_error_to_invoke_error(AppError error);

}  // namespace quillmere
