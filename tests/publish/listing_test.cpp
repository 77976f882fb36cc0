/*
 * Tests list_images, through the invoke harness and once directly. It checks which entries of a
 * folder are listed, in what order, how the folder text reappears in each path, which annotation
 * sidecars are left out, and the error answers for a folder that is not a directory or cannot be
 * opened. Every test builds its files in a TempDir.
 */
#include <sys/resource.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "publish/folder_listing.hpp"
#include "support/invoke_harness.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere::testing::invoke;
using quillmere::testing::TempDir;

std::string listing_args(const std::string& folder, const std::string& extensions_json) {
  return R"({"folder":")" + folder + R"(","extensions":)" + extensions_json + "}";
}

TEST(ListImages, ListsRegularFilesWithRequestedExtensionsInByteOrder) {
  TempDir dir;
  // The names test case-insensitive extensions (a.JPG), matching on the last dot only
  // (archive.tar.jpeg), a name with no stem (.jpg), an empty extension (photo.), a directory
  // called sub.jpg, and one name with a byte that is not printable text.
  for (const char* name : {"b.jpg", "C.jpg", "10.jpg", "9.jpg", "a.JPG", ".jpg", "photo.", "archive.tar.jpeg",
                           "x.gif", "shot.png", "scan.tif", "sub.jpg/inner.jpg", "\xff.jpg"}) {
    dir.write(name, "x");
  }
  // Of the three links, one is broken, one points to a regular file and one points to a directory.
  // Only the link to the regular file is expected in the answer.
  fs::create_symlink("nowhere.jpg", dir.path() / "broken.jpg");
  fs::create_symlink(dir.path() / "b.jpg", dir.path() / "link.jpg");
  fs::create_symlink(dir.path() / "sub.jpg", dir.path() / "dirlink.jpg");

  // Requested extensions are not trimmed and lose no leading dot: " png" and ".tif" match nothing.
  // x.gif is not expected in the answer even though "gif" is requested.
  const auto run = invoke("list_images", listing_args(dir.str(), R"(["JPG","jpeg"," png",".tif","gif"])"));
  ASSERT_TRUE(run.resolved) << run.answer;
  const std::string d = dir.str() + "/";
  // The order is plain byte order: digits, then upper case, then lower case. So "10.jpg" comes
  // before "9.jpg", and "C.jpg" comes before "a.JPG". The odd byte in the last name sorts after
  // them and comes back as a three-byte sequence in both path and fileName.
  EXPECT_EQ(run.answer, std::string("[") +
                            R"({"path":")" + d + R"(10.jpg","fileName":"10.jpg"},)" +
                            R"({"path":")" + d + R"(9.jpg","fileName":"9.jpg"},)" +
                            R"({"path":")" + d + R"(C.jpg","fileName":"C.jpg"},)" +
                            R"({"path":")" + d + R"(a.JPG","fileName":"a.JPG"},)" +
                            R"({"path":")" + d + R"(archive.tar.jpeg","fileName":"archive.tar.jpeg"},)" +
                            R"({"path":")" + d + R"(b.jpg","fileName":"b.jpg"},)" +
                            R"({"path":")" + d + R"(link.jpg","fileName":"link.jpg"},)" +
                            R"({"path":")" + d + "\xEF\xBF\xBD" + R"(.jpg","fileName":")" + "\xEF\xBF\xBD" +
                            R"(.jpg"}])");
}

// The client's recordings and drawings written beside the photos are not photos.
TEST(ListImages, AnnotationSidecarsAreNotListed) {
  struct Case {
    const char* name;
    bool listed;
  };
  // Audio sidecars are left out in any letter case and even with a further suffix. A drawing
  // sidecar is left out only as .png. A name with nothing before the marker, or with an underscore
  // instead of a dot, is kept.
  const Case cases[] = {
      {"IMG_0001.jpg", true},
      {"IMG_0001.annotation-drawing.png", false},
      {"IMG_0001.annotation-audio.jpg", false},
      {"IMG_0001.annotation-audio.WEBP", false},
      {"IMG_0001.jpg.annotation-audio.jpeg", false},
      {"IMG_0001.annotation-audio.tar.png", false},
      {"IMG_0002.annotation-drawing.jpg", true},     // a drawing is always .png
      {"IMG_0002.annotation-audio.a:b.jpg", true},   // an extension no recording can have
      {".annotation-drawing.png", true},             // no stem before it
      {".annotation-audio.jpg", true},
      {"IMG_0003_annotation-audio.jpg", true},
      {"annotation-drawing.png", true},
  };
  TempDir dir;
  for (const Case& c : cases) dir.write(c.name, "x");
  const auto run = invoke("list_images", listing_args(dir.str(), R"(["jpg","jpeg","png","webp"])"));
  ASSERT_TRUE(run.resolved) << run.answer;
  for (const Case& c : cases) {
    // The search includes the closing quote, so a name counts as listed only when it matches
    // whole, not as a prefix of a longer name.
    const bool listed = run.answer.find(std::string(R"("fileName":")") + c.name + '"') != std::string::npos;
    EXPECT_EQ(listed, c.listed) << c.name;
  }
}

TEST(ListImages, FolderTextIsKeptAsPassed) {
  TempDir dir;
  dir.write("real/p.webp", "x");
  fs::create_symlink(dir.path() / "real", dir.path() / "via-link");

  // A path is the folder text as passed plus the file name. The symlink's name stays in the path,
  // and a trailing slash is not doubled.
  const auto through_link = invoke("list_images", listing_args(dir.str() + "/via-link", R"(["webp"])"));
  EXPECT_EQ(through_link.answer,
            R"([{"path":")" + dir.str() + R"(/via-link/p.webp","fileName":"p.webp"}])");

  const auto trailing = invoke("list_images", listing_args(dir.str() + "/real/", R"(["webp"])"));
  EXPECT_EQ(trailing.answer, R"([{"path":")" + dir.str() + R"(/real/p.webp","fileName":"p.webp"}])");

  // An empty extension list is not an error: the listing resolves to an empty array.
  const auto nothing_requested = invoke("list_images", listing_args(dir.str() + "/real", "[]"));
  EXPECT_TRUE(nothing_requested.resolved);
  EXPECT_EQ(nothing_requested.answer, "[]");
}

TEST(ListImages, FolderThatIsNotADirectory) {
  TempDir dir;
  const std::string file = dir.write("file.jpg", "x").string();
  dir.write("inside/a.jpg", "x");
  // A NUL must not cut the text short to the folder before it (JSON-escaped here).
  for (const std::string& folder : {file, dir.str() + "/missing", std::string(), dir.str() + "/inside\\u0000/x"}) {
    const auto run = invoke("list_images", listing_args(folder, R"(["jpg"])"));
    EXPECT_FALSE(run.resolved);
    // The path member echoes the folder text. In the NUL case the answer's JSON escape matches the
    // escape that was sent.
    EXPECT_EQ(run.answer, R"({"code":"notADirectory","path":")" + folder + R"("})");
  }
}

TEST(ListImages, UnreadableFolderGivesTheSystemText) {
  TempDir dir;
  const fs::path folder = dir.path() / "photos";
  fs::create_directory(folder);
  // With no descriptor to be had the folder cannot be opened, whoever runs the test.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  // The call is made in process, and the limit is restored at once, before the assertions on its
  // result, so gtest and the later tests have descriptors again.
  const auto listed = quillmere::list_images(folder.string(), {"jpg"});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code(), quillmere::ErrorCode::DirectoryReadFailed);
  EXPECT_EQ(listed.error().subject(), folder.string());
  // The detail is the system's error text followed by its number, in the form shown.
  EXPECT_EQ(listed.error().detail(), "Too many open files (os error 24)");
}

}  // namespace
