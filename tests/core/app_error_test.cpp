/*
 * Tests AppError, the error value that commands reject with, and its two JSON forms.
 * app_error_to_invoke_error returns the rejection text with keys in the order code, detail, then
 * the subject key. write_app_error_json appends to a JsonWriter with code first, then the subject
 * key, then detail. Each ErrorCode has an ErrorShape stating whether it carries a path, a file
 * name or neither, and whether it has a detail. The tests build every code from its shape, compare
 * both forms, and also check escaping, empty fields, cloning and nesting inside a larger object.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/app_error.hpp"
#include "core/json/json_writer.hpp"

namespace quillmere {
namespace {

// Renders the writer-based form of an error as a standalone string for comparison.
std::string text_form(const AppError& error) {
  JsonWriter writer;
  write_app_error_json(error, writer);
  return writer.text();
}

// Builds the variant of `code` with its fields filled from `subject` and `detail`.
AppError make(ErrorCode code, const std::string& subject, const std::string& detail) {
  // The shape decides which factory applies, so each code is built with exactly the fields its
  // shape declares.
  const ErrorShape& shape = error_shape(code);
  switch (shape.subject) {
    case SubjectField::None: return shape.has_detail ? AppError::with_detail(code, detail) : AppError::plain(code);
    case SubjectField::Path: return shape.has_detail ? AppError::at_path(code, subject, detail) : AppError::at_path(code, subject);
    case SubjectField::FileName:
      return shape.has_detail ? AppError::for_file(code, subject, detail) : AppError::for_file(code, subject);
  }
  // Reached only if subject holds none of the three listed values; it returns a field-less error.
  return AppError::plain(code);
}

// One row per ErrorCode: the expected invoke-error text and the expected JsonWriter text.
struct CodeCase {
  ErrorCode code;
  const char* value_form;
  const char* text_form;
};

TEST(AppError, AllCodesInBothForms) {
  // Rows must follow the enum's declared order. Note that in the value form detail precedes path
  // or fileName, while in the text form the subject key precedes detail.
  const CodeCase cases[] = {
      {ErrorCode::NotADirectory, R"({"code":"notADirectory","path":"S"})", R"({"code":"notADirectory","path":"S"})"},
      {ErrorCode::DirectoryReadFailed, R"({"code":"directoryReadFailed","detail":"D","path":"S"})", R"({"code":"directoryReadFailed","path":"S","detail":"D"})"},
      {ErrorCode::OutputDirUnavailable, R"({"code":"outputDirUnavailable","detail":"D","path":"S"})", R"({"code":"outputDirUnavailable","path":"S","detail":"D"})"},
      {ErrorCode::ExportOutputSameAsSource, R"({"code":"exportOutputSameAsSource"})", R"({"code":"exportOutputSameAsSource"})"},
      {ErrorCode::FontLoadFailed, R"({"code":"fontLoadFailed","detail":"D"})", R"({"code":"fontLoadFailed","detail":"D"})"},
      {ErrorCode::LogoUnreadable, R"({"code":"logoUnreadable","detail":"D","path":"S"})", R"({"code":"logoUnreadable","path":"S","detail":"D"})"},
      {ErrorCode::LogoEmpty, R"({"code":"logoEmpty","path":"S"})", R"({"code":"logoEmpty","path":"S"})"},
      {ErrorCode::ImageDecodeFailed, R"({"code":"imageDecodeFailed","detail":"D","path":"S"})", R"({"code":"imageDecodeFailed","path":"S","detail":"D"})"},
      {ErrorCode::ImageEncodeFailed, R"({"code":"imageEncodeFailed","detail":"D","path":"S"})", R"({"code":"imageEncodeFailed","path":"S","detail":"D"})"},
      {ErrorCode::GalleryCreateFailed, R"({"code":"galleryCreateFailed","detail":"D"})", R"({"code":"galleryCreateFailed","detail":"D"})"},
      {ErrorCode::GalleryLimitReached, R"({"code":"galleryLimitReached"})", R"({"code":"galleryLimitReached"})"},
      {ErrorCode::GalleryNameTooLong, R"({"code":"galleryNameTooLong"})", R"({"code":"galleryNameTooLong"})"},
      {ErrorCode::GallerySubtitleTooLong, R"({"code":"gallerySubtitleTooLong"})", R"({"code":"gallerySubtitleTooLong"})"},
      {ErrorCode::ClientReferenceTooLong, R"({"code":"clientReferenceTooLong"})", R"({"code":"clientReferenceTooLong"})"},
      {ErrorCode::InvalidTargetSelectionCount, R"({"code":"invalidTargetSelectionCount"})", R"({"code":"invalidTargetSelectionCount"})"},
      {ErrorCode::PhotoLimitReached, R"({"code":"photoLimitReached"})", R"({"code":"photoLimitReached"})"},
      {ErrorCode::TotalPhotoLimitReached, R"({"code":"totalPhotoLimitReached"})", R"({"code":"totalPhotoLimitReached"})"},
      {ErrorCode::PhotoResolutionExceeded, R"({"code":"photoResolutionExceeded"})", R"({"code":"photoResolutionExceeded"})"},
      {ErrorCode::ThumbnailResolutionExceeded, R"({"code":"thumbnailResolutionExceeded"})", R"({"code":"thumbnailResolutionExceeded"})"},
      {ErrorCode::InvalidPhotoData, R"({"code":"invalidPhotoData"})", R"({"code":"invalidPhotoData"})"},
      {ErrorCode::FileNameTooLong, R"({"code":"fileNameTooLong"})", R"({"code":"fileNameTooLong"})"},
      {ErrorCode::LogoRequiresPaidPlan, R"({"code":"logoRequiresPaidPlan"})", R"({"code":"logoRequiresPaidPlan"})"},
      {ErrorCode::Unauthorized, R"({"code":"unauthorized"})", R"({"code":"unauthorized"})"},
      {ErrorCode::AppUpdateRequired, R"({"code":"appUpdateRequired"})", R"({"code":"appUpdateRequired"})"},
      {ErrorCode::PhotoUploadFailed, R"({"code":"photoUploadFailed","detail":"D","fileName":"S"})", R"({"code":"photoUploadFailed","fileName":"S","detail":"D"})"},
      {ErrorCode::SelectionsFetchFailed, R"({"code":"selectionsFetchFailed","detail":"D"})", R"({"code":"selectionsFetchFailed","detail":"D"})"},
      {ErrorCode::AnnotationsFetchFailed, R"({"code":"annotationsFetchFailed","detail":"D"})", R"({"code":"annotationsFetchFailed","detail":"D"})"},
      {ErrorCode::GalleriesFetchFailed, R"({"code":"galleriesFetchFailed","detail":"D"})", R"({"code":"galleriesFetchFailed","detail":"D"})"},
      {ErrorCode::AccountPlanFetchFailed, R"({"code":"accountPlanFetchFailed","detail":"D"})", R"({"code":"accountPlanFetchFailed","detail":"D"})"},
      {ErrorCode::AccountSettingsFetchFailed, R"({"code":"accountSettingsFetchFailed","detail":"D"})", R"({"code":"accountSettingsFetchFailed","detail":"D"})"},
      {ErrorCode::InvalidNotificationEmail, R"({"code":"invalidNotificationEmail"})", R"({"code":"invalidNotificationEmail"})"},
      {ErrorCode::NotificationEmailUpdateFailed, R"({"code":"notificationEmailUpdateFailed","detail":"D"})", R"({"code":"notificationEmailUpdateFailed","detail":"D"})"},
      {ErrorCode::LanguagesFetchFailed, R"({"code":"languagesFetchFailed","detail":"D"})", R"({"code":"languagesFetchFailed","detail":"D"})"},
      {ErrorCode::InvalidLanguage, R"({"code":"invalidLanguage"})", R"({"code":"invalidLanguage"})"},
      {ErrorCode::LanguageUpdateFailed, R"({"code":"languageUpdateFailed","detail":"D"})", R"({"code":"languageUpdateFailed","detail":"D"})"},
      {ErrorCode::InvalidStyle, R"({"code":"invalidStyle"})", R"({"code":"invalidStyle"})"},
      {ErrorCode::GalleryDeleteFailed, R"({"code":"galleryDeleteFailed","detail":"D"})", R"({"code":"galleryDeleteFailed","detail":"D"})"},
      {ErrorCode::GalleryUnlockFailed, R"({"code":"galleryUnlockFailed","detail":"D"})", R"({"code":"galleryUnlockFailed","detail":"D"})"},
      {ErrorCode::LogoUploadFailed, R"({"code":"logoUploadFailed","detail":"D"})", R"({"code":"logoUploadFailed","detail":"D"})"},
      {ErrorCode::LogoDeleteFailed, R"({"code":"logoDeleteFailed","detail":"D"})", R"({"code":"logoDeleteFailed","detail":"D"})"},
      {ErrorCode::SourcePhotoMissing, R"({"code":"sourcePhotoMissing","fileName":"S"})", R"({"code":"sourcePhotoMissing","fileName":"S"})"},
      {ErrorCode::UnsafeFileName, R"({"code":"unsafeFileName","fileName":"S"})", R"({"code":"unsafeFileName","fileName":"S"})"},
      {ErrorCode::CopyFailed, R"({"code":"copyFailed","detail":"D","fileName":"S"})", R"({"code":"copyFailed","fileName":"S","detail":"D"})"},
      {ErrorCode::DestinationFileExists, R"({"code":"destinationFileExists","fileName":"S"})", R"({"code":"destinationFileExists","fileName":"S"})"},
  };
  // Fails to compile if a code is added or removed without updating the table.
  static_assert(std::size(cases) == kErrorCodeCount);
  std::set<std::string_view> codes;
  for (std::size_t i = 0; i < kErrorCodeCount; ++i) {
    const auto& c = cases[i];
    // Casting the enum to its index ties row i to code i, so a missing or swapped row stops the
    // test.
    ASSERT_EQ(static_cast<std::size_t>(c.code), i) << "table out of declared order at " << i;
    // The placeholders S and D make it visible which field each value lands in.
    const AppError error = make(c.code, "S", "D");
    EXPECT_EQ(app_error_to_invoke_error(error), c.value_form);
    EXPECT_EQ(text_form(error), c.text_form);
    // Collecting the code names into a set checks that no two codes share a wire name.
    codes.insert(error.code_name());
  }
  EXPECT_EQ(codes.size(), kErrorCodeCount);
}

TEST(AppError, EmptyFieldsStayAndTextsAreEscaped) {
  // An empty subject and detail are still written as empty strings, not dropped.
  const AppError copy_failed = AppError::for_file(ErrorCode::CopyFailed, "", "");
  EXPECT_EQ(app_error_to_invoke_error(copy_failed), R"({"code":"copyFailed","detail":"","fileName":""})");
  EXPECT_EQ(text_form(copy_failed), R"({"code":"copyFailed","fileName":"","detail":""})");

  // Quotes, backslashes and newlines are escaped, while non-ASCII characters such as é pass
  // through unescaped.
  const AppError odd = AppError::for_file(ErrorCode::PhotoUploadFailed, "a\"b\\c-é.jpg", "line\nbreak");
  EXPECT_EQ(app_error_to_invoke_error(odd), R"({"code":"photoUploadFailed","detail":"line\nbreak","fileName":"a\"b\\c-é.jpg"})");
  EXPECT_EQ(text_form(odd), R"({"code":"photoUploadFailed","fileName":"a\"b\\c-é.jpg","detail":"line\nbreak"})");
}

TEST(AppError, CopySurvivesTheOriginal) {
  auto original = AppError::at_path(ErrorCode::DirectoryReadFailed, "/photos", "Permission denied (os error 13)");
  // The clone must stay valid after the original is moved into app_error_to_invoke_error.
  const AppError copy = clone_app_error(original);
  const std::string rejected = app_error_to_invoke_error(std::move(original));
  EXPECT_EQ(app_error_to_invoke_error(copy), rejected);
  EXPECT_EQ(copy.subject(), "/photos");
}

TEST(AppError, TextFormAppendsInsideAPayload) {
  JsonWriter writer;
  // The writer is left just after a key, so write_app_error_json must emit only an object value
  // that fits there.
  writer.begin_object().key("status").string("failed").key("error");
  write_app_error_json(AppError::for_file(ErrorCode::SourcePhotoMissing, "x.jpg"), writer);
  writer.end_object();
  // The error's object nests as the value of "error", with no extra separators.
  EXPECT_EQ(writer.text(), R"({"status":"failed","error":{"code":"sourcePhotoMissing","fileName":"x.jpg"}})");
}

}  // namespace
}  // namespace quillmere
