/*
 * Checks the naming rules used when exporting a selection. A received name must be one normal path
 * component. Stems and extensions are split at the last dot. Extension lists are trimmed,
 * lower-cased and merged, and audio extensions must be able to stand in a file name. plan_sidecars
 * must give the same sidecar names in the same order whether it starts from an AnnotationInfo or
 * from the AnnotationMedia a download yields, and every recording and drawing name it can form
 * must be recognised by is_annotation_media_name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "selection/companions.hpp"
#include "selection/file_names.hpp"
#include "selection/media_folder.hpp"
#include "selection/sidecar_plan.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::selection {

// gtest finds this through the type's namespace and uses it to print sidecars as "kind:name" in
// failure messages.
void PrintTo(const PlannedSidecar& sidecar, std::ostream* out) {
  *out << static_cast<int>(sidecar.kind) << ':' << sidecar.name;
}

namespace {

using namespace std::string_view_literals;

TEST(PlainFileName, AcceptsExactlyOneNormalComponent) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> component;
  };
  // Trailing separators of either kind are stripped, and "..." or "1:x" stay normal names. Empty
  // names, dot components, inner or leading separators, a letter followed by a colon, UNC prefixes
  // and embedded NULs are refused.
  const Case cases[] = {
      {"IMG_0001.jpg", "IMG_0001.jpg"},
      {"IMG.jpg/", "IMG.jpg"},
      {"IMG.jpg\\", "IMG.jpg"},
      {"IMG.jpg//.", "IMG.jpg"},
      {"...", "..."},
      {"1:x", "1:x"},
      {" spaced .jpg", " spaced .jpg"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"../x", std::nullopt},
      {"..\\x", std::nullopt},
      {"./x", std::nullopt},
      {".\\x", std::nullopt},
      {"sub/IMG.jpg", std::nullopt},
      {"sub\\IMG.jpg", std::nullopt},
      {"x/..", std::nullopt},
      {"/IMG.jpg", std::nullopt},
      {"\\IMG.jpg", std::nullopt},
      {"C:x", std::nullopt},
      {"c:IMG.jpg", std::nullopt},
      {"C:", std::nullopt},
      {"\\\\srv\\s", std::nullopt},
      {"//srv/s", std::nullopt},
      {"/", std::nullopt},
      {"a\0b.jpg"sv, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_file_name(c.name), c.component) << '"' << c.name << '"';
    // safe_file_stem succeeds exactly when plain_file_name does.
    EXPECT_EQ(safe_file_stem(c.name).has_value(), c.component.has_value()) << '"' << c.name << '"';
  }
}

TEST(FileStem, CutsAtTheLastDotUnlessItIsTheFirstCharacter) {
  struct Case {
    std::string_view name, stem;
    std::optional<std::string_view> extension;
  };
  // ".profile" has no extension because its only dot is the first character, "notes." has an empty
  // one, and "..." splits at the last dot into ".." and "".
  const Case cases[] = {
      {"IMG_0001.jpg", "IMG_0001", "jpg"}, {"archive.tar.gz", "archive.tar", "gz"},
      {".profile", ".profile", std::nullopt}, {"notes.", "notes", ""},
      {"README", "README", std::nullopt}, {"...", "..", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_stem(c.name), c.stem) << c.name;
    EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
  }
  // Trailing separators are removed before the stem is taken.
  EXPECT_EQ(safe_file_stem("IMG_0001.jpg/"), "IMG_0001");
}

TEST(ExtensionSet, TrimsStripsLeadingDotsAndLowerCases) {
  // " .CR2 " becomes "cr2", "XMP" merges into "xmp", and "" and "..", which are empty once
  // stripped, are dropped.
  EXPECT_EQ(build_extension_set({" .CR2 ", "xmp", "", "...", "XMP"}), (ExtensionSet{"cr2", "xmp"}));
  EXPECT_TRUE(build_extension_set({}).empty());
  EXPECT_TRUE(build_extension_set({"  ", "..", "\u3000..\u2029"}).empty());
  // Unicode white space at both ends; dots only stripped at the start.
  EXPECT_EQ(build_extension_set({"\u00a0\u3000..tar.GZ\u2003"}), (ExtensionSet{"tar.gz"}));
  // Full lower-case mapping, locale independent, final sigma included.
  EXPECT_EQ(build_extension_set({"ÉXT", "ΣΑΣ", "I"}), (ExtensionSet{"éxt", "σας", "i"}));
}

TEST(AudioExtension, RefusesWhatCannotStandInAFileName) {
  for (std::string_view good : {"m4a", "mp3", "a.b", "WEBM"}) EXPECT_TRUE(usable_audio_extension(good)) << good;
  // Empty and dot-only extensions, separators, colons, the other reserved characters, newlines and
  // NULs are refused, while a dot inside, as in "a.b", is allowed.
  for (std::string_view bad : {""sv, "."sv, ".."sv, "a/b"sv, "a\\b"sv, "a:b"sv, "a<b"sv, "a>b"sv, "a|b"sv, "a?b"sv,
                               "a*b"sv, "a\"b"sv, "a\nb"sv, "a\0b"sv}) {
    EXPECT_FALSE(usable_audio_extension(bad)) << bad;
  }
}

// Each row also runs as the media a successful download of that annotation gives: the jobs
// must plan exactly what the prechecks name.
TEST(SidecarPlan, FollowsTheAnnotationInFixedOrder) {
  using enum SidecarKind;
  struct Case {
    std::string_view file_name;
    AnnotationInfo annotation;
    std::vector<PlannedSidecar> sidecars;
  };
  // Sidecars come in the order comment, recording, drawing. Any non-empty text, even a space,
  // gives a comment. A recording needs both the audio flag and a usable extension, and keeps its
  // case. Stems come from file_stem, and a name that is not plain gives nothing at all.
  const Case cases[] = {
      {"IMG_0001.jpg", {"ok", true, "m4a", true},
       {{Comment, "IMG_0001.comment.txt"}, {Recording, "IMG_0001.annotation-audio.m4a"},
        {Drawing, "IMG_0001.annotation-drawing.png"}}},
      {"IMG_0001.jpg", {"ok", false, std::nullopt, false}, {{Comment, "IMG_0001.comment.txt"}}},
      {"a.jpg", {" ", false, std::nullopt, false}, {{Comment, "a.comment.txt"}}},
      {"a.jpg", {"", false, std::nullopt, false}, {}},
      {"a.jpg", {std::nullopt, true, "M4A", false}, {{Recording, "a.annotation-audio.M4A"}}},
      {"a.jpg", {std::nullopt, true, "ogg.x", false}, {{Recording, "a.annotation-audio.ogg.x"}}},
      {"a.jpg", {std::nullopt, true, std::nullopt, false}, {}},
      {"a.jpg", {std::nullopt, false, "m4a", false}, {}},
      {"a.jpg", {std::nullopt, false, std::nullopt, true}, {{Drawing, "a.annotation-drawing.png"}}},
      {"a.jpg", {std::nullopt, false, std::nullopt, false}, {}},
      {"portrait", {"t", false, std::nullopt, true},
       {{Comment, "portrait.comment.txt"}, {Drawing, "portrait.annotation-drawing.png"}}},
      {".hidden", {"t", false, std::nullopt, false}, {{Comment, ".hidden.comment.txt"}}},
      {"archive.tar.gz", {"t", false, std::nullopt, false}, {{Comment, "archive.tar.comment.txt"}}},
      {"sub/a.jpg", {"ok", true, "m4a", true}, {}},
      {"..", {"ok", true, "m4a", true}, {}},
      // An unusable extension drops only the recording.
      {"a.jpg", {"t", true, "", true}, {{Comment, "a.comment.txt"}, {Drawing, "a.annotation-drawing.png"}}},
      {"a.jpg", {"t", true, "..", true}, {{Comment, "a.comment.txt"}, {Drawing, "a.annotation-drawing.png"}}},
      {"a.jpg", {"t", true, "a/b", true}, {{Comment, "a.comment.txt"}, {Drawing, "a.annotation-drawing.png"}}},
      {"a.jpg", {"t", true, "a:b", true}, {{Comment, "a.comment.txt"}, {Drawing, "a.annotation-drawing.png"}}},
      {"a.jpg", {"t", true, "a\\b", true}, {{Comment, "a.comment.txt"}, {Drawing, "a.annotation-drawing.png"}}},
  };

  testing::TempDir dir;
  // A real folder is needed so MediaFile objects can be created for the media form of each case.
  auto folder = MediaFolder::create(dir.path());
  ASSERT_TRUE(folder);
  const auto shared = std::make_shared<const MediaFolder>(std::move(*folder));
  const auto media_file = [&shared] { return MediaFile::create(shared).value(); };

  for (const Case& c : cases) {
    const AnnotationInfo& a = c.annotation;
    SCOPED_TRACE(::testing::Message() << c.file_name << " text=" << a.text.value_or("(null)") << " audio="
                                      << a.has_audio << ':' << a.audio_extension.value_or("(null)")
                                      << " drawing=" << a.has_drawing);
    EXPECT_EQ(plan_sidecars(c.file_name, a), c.sidecars);

    // Mirrors a successful download: audio only when the flag and an extension are both present,
    // and a drawing only when flagged.
    AnnotationMedia media{std::string(c.file_name), a.text, std::nullopt, std::nullopt};
    if (a.has_audio && a.audio_extension) media.audio = AnnotationAudio{*a.audio_extension, media_file()};
    if (a.has_drawing) media.drawing = media_file();
    EXPECT_EQ(plan_sidecars(media), c.sidecars);
  }
}

// Every recording and drawing name the sidecars can have is known as one.
TEST(SidecarNames, MediaNamesAreRecognised) {
  // The photo names include the recording marker itself, and the extensions carry stray dots, yet
  // every generated name must still be recognised. With no text, each call yields exactly two
  // names.
  for (std::string_view photo : {"IMG_0001.jpg", "a", ".hidden", "x.annotation-audio.jpg", ".annotation-audio"}) {
    for (std::string_view extension : {"m4a", "JPG", "a.b", ".x", "webm."}) {
      const auto names =
          annotation_sidecar_names(photo, AnnotationInfo{std::nullopt, true, std::string(extension), true});
      ASSERT_EQ(names.size(), 2U) << photo;
      for (const std::string& name : names) EXPECT_TRUE(is_annotation_media_name(name)) << name;
    }
  }
}

}  // namespace
}  // namespace quillmere::selection
