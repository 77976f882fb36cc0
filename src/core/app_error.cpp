/*
 * Error shapes and their JSON forms. A table indexed by ErrorCode gives each code its wire name,
 * its subject field and whether it carries detail. The named constructors check in debug builds
 * that the shape fits, and the two writers emit only the fields the shape lists, in sorted or in
 * declared order.
 */
#include "core/app_error.hpp"

#include <array>
#include <cassert>

#include "core/json/json_writer.hpp"

namespace quillmere {
namespace {

using enum SubjectField;

// Entries are indexed by the enumerator's value, so their order must follow ErrorCode exactly and
// their count must stay kErrorCodeCount; a new code needs its row at the same position.
constexpr std::array<ErrorShape, kErrorCodeCount> kShapes{{
    {"notADirectory", Path, false},
    {"directoryReadFailed", Path, true},
    {"outputDirUnavailable", Path, true},
    {"exportOutputSameAsSource", None, false},
    {"fontLoadFailed", None, true},
    {"logoUnreadable", Path, true},
    {"logoEmpty", Path, false},
    {"imageDecodeFailed", Path, true},
    {"imageEncodeFailed", Path, true},
    {"galleryCreateFailed", None, true},
    {"galleryLimitReached", None, false},
    {"galleryNameTooLong", None, false},
    {"gallerySubtitleTooLong", None, false},
    {"clientReferenceTooLong", None, false},
    {"invalidTargetSelectionCount", None, false},
    {"photoLimitReached", None, false},
    {"totalPhotoLimitReached", None, false},
    {"photoResolutionExceeded", None, false},
    {"thumbnailResolutionExceeded", None, false},
    {"invalidPhotoData", None, false},
    {"fileNameTooLong", None, false},
    {"logoRequiresPaidPlan", None, false},
    {"unauthorized", None, false},
    {"appUpdateRequired", None, false},
    {"photoUploadFailed", FileName, true},
    {"selectionsFetchFailed", None, true},
    {"annotationsFetchFailed", None, true},
    {"galleriesFetchFailed", None, true},
    {"accountPlanFetchFailed", None, true},
    {"accountSettingsFetchFailed", None, true},
    {"invalidNotificationEmail", None, false},
    {"notificationEmailUpdateFailed", None, true},
    {"languagesFetchFailed", None, true},
    {"invalidLanguage", None, false},
    {"languageUpdateFailed", None, true},
    {"invalidStyle", None, false},
    {"galleryDeleteFailed", None, true},
    {"galleryUnlockFailed", None, true},
    {"logoUploadFailed", None, true},
    {"logoDeleteFailed", None, true},
    {"sourcePhotoMissing", FileName, false},
    {"unsafeFileName", FileName, false},
    {"copyFailed", FileName, true},
    {"destinationFileExists", FileName, false},
}};

std::string_view subject_key(SubjectField field) noexcept {
  // Any field other than Path maps to "fileName"; callers use it only when the subject is not
  // None.
  return field == Path ? "path" : "fileName";
}

}  // namespace

// The cast indexes the table directly, so code must be one of the 44 declared enumerators.
const ErrorShape& error_shape(ErrorCode code) noexcept { return kShapes[static_cast<std::size_t>(code)]; }

std::string_view error_code_name(ErrorCode code) noexcept { return error_shape(code).code; }

AppError::AppError(ErrorCode code, std::string subject, std::string detail)
    : code_(code), subject_(std::move(subject)), detail_(std::move(detail)) {}

AppError AppError::plain(ErrorCode code) {
  // The asserts compare the requested variant with the table and vanish in NDEBUG builds; the
  // fields a variant lacks are passed empty.
  assert(error_shape(code).subject == None && !error_shape(code).has_detail);
  return AppError(code, {}, {});
}

AppError AppError::with_detail(ErrorCode code, std::string detail) {
  assert(error_shape(code).subject == None && error_shape(code).has_detail);
  return AppError(code, {}, std::move(detail));
}

AppError AppError::at_path(ErrorCode code, std::string path) {
  assert(error_shape(code).subject == Path && !error_shape(code).has_detail);
  return AppError(code, std::move(path), {});
}

AppError AppError::at_path(ErrorCode code, std::string path, std::string detail) {
  assert(error_shape(code).subject == Path && error_shape(code).has_detail);
  return AppError(code, std::move(path), std::move(detail));
}

AppError AppError::for_file(ErrorCode code, std::string file_name) {
  assert(error_shape(code).subject == FileName && !error_shape(code).has_detail);
  return AppError(code, std::move(file_name), {});
}

AppError AppError::for_file(ErrorCode code, std::string file_name, std::string detail) {
  assert(error_shape(code).subject == FileName && error_shape(code).has_detail);
  return AppError(code, std::move(file_name), std::move(detail));
}

std::string app_error_to_value(const AppError& error) {
  const ErrorShape& shape = error.shape();
  JsonWriter w;
  w.begin_object();
  w.key("code").string(shape.code);
  // Sorted keys: "detail" < "fileName" < "path".
  if (shape.has_detail) w.key("detail").string(error.detail());
  // A field the shape does not list is skipped even if it holds text.
  if (shape.subject != None) w.key(subject_key(shape.subject)).string(error.subject());
  w.end_object();
  return std::move(w).take();
}

void write_app_error_json(const AppError& error, JsonWriter& writer) {
  const ErrorShape& shape = error.shape();
  writer.begin_object();
  writer.key("code").string(shape.code);
  // The same error gives {"code":"copyFailed","fileName":"a.jpg","detail":"disk full"} here, with
  // the subject written before the detail.
  if (shape.subject != None) writer.key(subject_key(shape.subject)).string(error.subject());
  if (shape.has_detail) writer.key("detail").string(error.detail());
  writer.end_object();
}

// The rejection value is the sorted value form.
std::string app_error_to_invoke_error(AppError error) { return app_error_to_value(error); }

}  // namespace quillmere
