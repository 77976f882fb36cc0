/*
 * Checks that companion lookup indexes a folder once with index_companion_files and then, through
 * find_companion_files with the same extension set, returns the entries whose stem equals the
 * photo's stem exactly and whose extension matches the set in any case. The photo itself, folders,
 * other stems and unlisted extensions stay out, a symlink to a matching file counts, and an
 * unlistable folder gives an empty index.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "selection/companions.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Keeps only the final names so expectations do not depend on where the temporary folder lives.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& path : paths) out.push_back(path.filename().string());
  return out;
}

TEST(Companions, MatchExactStemAndAnyCaseOfAnExtensionInTheSet) {
  TempDir dir;
  // Each decoy must be left out: a stem differing only in case, a doubled extension, another stem,
  // and an extension not in the set.
  for (const char* name : {"IMG_0001.jpg", "IMG_0001.CR2", "IMG_0001.xmp", "img_0001.xmp", "IMG_0001.jpg.xmp",
                           "IMG_0002.xmp", "IMG_0001.txt"}) {
    dir.write(name, "x");
  }
  fs::create_directories(dir.path() / "IMG_0001.tif");
  fs::create_symlink(dir.path() / "IMG_0001.CR2", dir.path() / "IMG_0001.dng");

  const ExtensionSet set = build_extension_set({"cr2", "XMP", "tif", "jpg", "dng"});
  const CompanionIndex index = index_companion_files(dir.str(), set);

  // The photo itself is not returned although "jpg" is in the set, the folder IMG_0001.tif is
  // skipped, and the symlink IMG_0001.dng is kept.
  const auto found = find_companion_files(index, "IMG_0001.jpg", set);
  EXPECT_EQ(names(found), (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.dng", "IMG_0001.xmp"}));
  EXPECT_EQ(found.front(), dir.path() / "IMG_0001.CR2");
  // A name with a folder part finds nothing, and so does a stem with no files.
  EXPECT_TRUE(find_companion_files(index, "sub/IMG_0001.jpg", set).empty());
  EXPECT_TRUE(find_companion_files(index, "IMG_0003.jpg", set).empty());
}

TEST(Companions, KeepEveryCaseVariantInAFixedOrder) {
  TempDir dir;
  for (const char* name : {"a.xmp", "a.XMP", "a.Xmp", "a.cr2"}) dir.write(name, "x");
  const ExtensionSet set = build_extension_set({"xmp", "cr2"});
  const auto found = find_companion_files(index_companion_files(dir.str(), set), "a.jpg", set);
  // Ordering sorts by the lower-cased name first and breaks ties by the exact bytes: "a.cr2" comes
  // before "a.XMP" even though 'X' sorts before 'c' bytewise.
  EXPECT_EQ(names(found), (std::vector<std::string>{"a.cr2", "a.XMP", "a.Xmp", "a.xmp"}));
}

TEST(Companions, UnlistableFolderGivesNoCompanions) {
  const ExtensionSet set{"xmp"};
  EXPECT_TRUE(index_companion_files("/nonexistent/quillmere", set).empty());
  // The length 6 keeps the embedded NUL, so this path cannot reach the OS and must give an empty
  // index rather than a listing of /tmp.
  EXPECT_TRUE(index_companion_files(std::string("/tmp\0x", 6), set).empty());
}

}  // namespace
}  // namespace quillmere::selection
