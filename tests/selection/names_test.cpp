#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "selection/companions.hpp"
#include "selection/file_names.hpp"
#include "selection/sidecar_names.hpp"

namespace quillmere::selection {
namespace {

using namespace std::string_view_literals;

TEST(PlainFileName, AcceptsExactlyOneNormalComponent) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> component;
  };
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
    EXPECT_EQ(safe_file_stem(c.name).has_value(), c.component.has_value()) << '"' << c.name << '"';
  }
}

TEST(FileStem, CutsAtTheLastDotUnlessItIsTheFirstCharacter) {
  struct Case {
    std::string_view name, stem;
    std::optional<std::string_view> extension;
  };
  const Case cases[] = {
      {"IMG_0001.jpg", "IMG_0001", "jpg"}, {"archive.tar.gz", "archive.tar", "gz"},
      {".profile", ".profile", std::nullopt}, {"notes.", "notes", ""},
      {"README", "README", std::nullopt}, {"...", "..", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_stem(c.name), c.stem) << c.name;
    EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
  }
  EXPECT_EQ(safe_file_stem("IMG_0001.jpg/"), "IMG_0001");
}

TEST(ExtensionSet, TrimsStripsLeadingDotsAndLowerCases) {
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
  for (std::string_view bad : {""sv, "."sv, ".."sv, "a/b"sv, "a\\b"sv, "a:b"sv, "a<b"sv, "a>b"sv, "a|b"sv, "a?b"sv,
                               "a*b"sv, "a\"b"sv, "a\nb"sv, "a\0b"sv}) {
    EXPECT_FALSE(usable_audio_extension(bad)) << bad;
  }
}

TEST(SidecarNames, FollowTheAnnotationInFixedOrder) {
  const AnnotationInfo full{"ok", true, "m4a", true};
  EXPECT_EQ(annotation_sidecar_names("IMG_0001.jpg", full),
            (std::vector<std::string>{"IMG_0001.comment.txt", "IMG_0001.annotation-audio.m4a",
                                      "IMG_0001.annotation-drawing.png"}));
  EXPECT_EQ(annotation_sidecar_names("portrait", full).front(), "portrait.comment.txt");
  EXPECT_EQ(annotation_sidecar_names(".hidden", AnnotationInfo{" ", false, std::nullopt, false}),
            (std::vector<std::string>{".hidden.comment.txt"}));

  // No comment for an empty or absent text; no recording without both flag and extension.
  EXPECT_TRUE(annotation_sidecar_names("a.jpg", AnnotationInfo{"", true, std::nullopt, false}).empty());
  EXPECT_TRUE(annotation_sidecar_names("a.jpg", AnnotationInfo{std::nullopt, false, "m4a", false}).empty());
  // An unusable extension drops only the recording.
  EXPECT_EQ(annotation_sidecar_names("a.jpg", AnnotationInfo{"t", true, "../x", true}),
            (std::vector<std::string>{"a.comment.txt", "a.annotation-drawing.png"}));
  EXPECT_TRUE(annotation_sidecar_names("sub/a.jpg", full).empty());
}

// Every recording and drawing name the sidecars can have is known as one.
TEST(SidecarNames, MediaNamesAreRecognised) {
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
