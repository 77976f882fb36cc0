/*
 * Checks how files reach the output folder. copy_with_conflict_mode is run against every kind of
 * existing target under each ConflictMode. A write must leave exactly one regular file and no
 * temporary; a skip or failure must leave the folder's tree, and any old content, unchanged; and a
 * file reached through a link must never be altered. Further cases cover removal of stale part
 * files, sidecar writes of any size, the choice made by conflict_mode_for, and export_one_file's
 * refusal of unsafe names and the error codes it reports.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "selection/part_files.hpp"
#include "selection/file_placement.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Reads in binary mode so photo bytes, embedded NULs included, compare exactly.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every entry below `root`, as relative paths, links not followed.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> entries;
  // Comparing these sets before and after a call exposes any added temporary or removed entry.
  for (const auto& entry : fs::recursive_directory_iterator(root)) entries.insert(fs::relative(entry.path(), root));
  return entries;
}

// The two link kinds point at keep/original.jpg, so the test can see whether a write went through
// the link instead of replacing it.
enum class Target { Missing, File, Folder, SymlinkToOriginal, HardLinkToOriginal, DanglingSymlink };
enum class Expect { Written, Skipped, AlreadyExists, OtherError };

class ConflictModeTest : public ::testing::Test {
 protected:
  // "NEW" is shorter than both older contents, so a write that left old bytes past its end would
  // show up as a trailing tail.
  void SetUp() override {
    source_ = dir_.write("src/IMG.jpg", "NEW");
    original_ = dir_.write("keep/original.jpg", "ORIGINAL CONTENT, LONGER");
    fs::create_directories(dir_.path() / "out");
    target_ = dir_.path() / "out/IMG.jpg";
  }

  // Builds the chosen kind of entry at target_, which needs out/ to exist; Missing leaves the name
  // free.
  void prepare(Target kind) const {
    switch (kind) {
      case Target::Missing: break;
      case Target::File: dir_.write("out/IMG.jpg", "OLD CONTENT THAT IS LONGER"); break;
      case Target::Folder: fs::create_directories(target_); break;
      case Target::SymlinkToOriginal: fs::create_symlink(original_, target_); break;
      case Target::HardLinkToOriginal: fs::create_hard_link(original_, target_); break;
      case Target::DanglingSymlink: fs::create_symlink(dir_.path() / "nowhere", target_); break;
    }
  }

  TempDir dir_;
  fs::path source_, original_, target_;
};

TEST_F(ConflictModeTest, PlacesOrProtectsEveryKindOfTarget) {
  using enum ConflictMode;
  struct Case {
    Target target;
    ConflictMode mode;
    Expect expect;
  };
  // Missing is written under every mode. CreateNew reports AlreadyExists for any existing entry, a
  // dangling symlink included. Overwrite replaces files and links but fails with another error on
  // a folder. Skip skips any existing entry.
  const Case cases[] = {
      {Target::Missing, CreateNew, Expect::Written},
      {Target::Missing, Overwrite, Expect::Written},
      {Target::Missing, Skip, Expect::Written},
      {Target::File, CreateNew, Expect::AlreadyExists},
      {Target::File, Overwrite, Expect::Written},
      {Target::File, Skip, Expect::Skipped},
      {Target::Folder, CreateNew, Expect::AlreadyExists},
      {Target::Folder, Overwrite, Expect::OtherError},
      {Target::Folder, Skip, Expect::Skipped},
      {Target::SymlinkToOriginal, CreateNew, Expect::AlreadyExists},
      {Target::SymlinkToOriginal, Overwrite, Expect::Written},
      {Target::SymlinkToOriginal, Skip, Expect::Skipped},
      {Target::HardLinkToOriginal, CreateNew, Expect::AlreadyExists},
      {Target::HardLinkToOriginal, Overwrite, Expect::Written},
      {Target::HardLinkToOriginal, Skip, Expect::Skipped},
      {Target::DanglingSymlink, CreateNew, Expect::AlreadyExists},
      {Target::DanglingSymlink, Overwrite, Expect::Written},
      {Target::DanglingSymlink, Skip, Expect::Skipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "target kind " << static_cast<int>(c.target) << ", mode "
                                    << static_cast<int>(c.mode));
    // Each row starts from an empty out folder so no row sees what the previous one left.
    fs::remove_all(dir_.path() / "out");
    fs::create_directories(dir_.path() / "out");
    prepare(c.target);
    const auto before = tree(dir_.path() / "out");
    // Only a regular file has content to compare afterwards.
    const std::string old_content = c.target == Target::File ? read_file(target_) : "";

    const IoResult result = copy_with_conflict_mode(source_, target_, c.mode);

    switch (c.expect) {
      case Expect::Written:
        ASSERT_TRUE(result.has_value()) << result.error().text;
        EXPECT_EQ(*result, WriteOutcome::Written);
        // symlink_status does not follow links, so a symlink left at the target fails this check:
        // the link itself must have been replaced.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_)));
        EXPECT_EQ(read_file(target_), "NEW");
        break;
      case Expect::Skipped:
        ASSERT_TRUE(result.has_value()) << result.error().text;
        EXPECT_EQ(*result, WriteOutcome::Skipped);
        break;
      case Expect::AlreadyExists:
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().already_exists());
        break;
      case Expect::OtherError:
        ASSERT_FALSE(result.has_value());
        EXPECT_FALSE(result.error().already_exists());
        // Errors other than AlreadyExists carry the OS error number in the form "(os error N)".
        EXPECT_NE(result.error().text.find("(os error "), std::string::npos) << result.error().text;
        break;
    }
    if (c.expect != Expect::Written) {
      EXPECT_EQ(tree(dir_.path() / "out"), before);
      if (c.target == Target::File) {
        EXPECT_EQ(read_file(target_), old_content);
      }
    } else {
      // After a write only the target name remains, so any temporary would appear as an extra
      // entry.
      EXPECT_EQ(tree(dir_.path() / "out"), std::set<std::string>{"IMG.jpg"});  // no temporary left
    }
    // Whatever happened at the target, the file a link pointed to is intact.
    EXPECT_EQ(read_file(original_), "ORIGINAL CONTENT, LONGER");
    // The source is only ever read.
    EXPECT_EQ(read_file(source_), "NEW");
  }
}

TEST_F(ConflictModeTest, UnfinishedFilesAreRemovedAndOldTargetsKept) {
  // A folder opens for reading but fails on the first read.
  const fs::path unreadable = dir_.path() / "src";

  // Under CreateNew a failed copy leaves no entry at all under the target name.
  auto created = copy_with_conflict_mode(unreadable, target_, ConflictMode::CreateNew);
  ASSERT_FALSE(created.has_value());
  EXPECT_FALSE(created.error().already_exists());
  EXPECT_FALSE(fs::exists(fs::symlink_status(target_)));

  prepare(Target::File);
  // Under Overwrite a failed copy keeps the old content and leaves no temporary beside it.
  auto replaced = copy_with_conflict_mode(unreadable, target_, ConflictMode::Overwrite);
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(read_file(target_), "OLD CONTENT THAT IS LONGER");
  EXPECT_EQ(tree(dir_.path() / "out"), std::set<std::string>{"IMG.jpg"});

  // A source that cannot be opened fails even under Skip with an existing target.
  auto missing = copy_with_conflict_mode(dir_.path() / "src/none.jpg", target_, ConflictMode::Skip);
  ASSERT_FALSE(missing.has_value());
  // The text is the system message followed by the errno value, here ENOENT.
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

TEST_F(ConflictModeTest, OverwriteKeepsThePermissionsOfTheReplacedFile) {
  // One mode is owner read/write, the other an unusual mix with execute-only for others; the
  // replacement must carry each mode exactly, not a default.
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec}) {
    prepare(Target::File);
    fs::permissions(target_, mode);
    ASSERT_TRUE(copy_with_conflict_mode(source_, target_, ConflictMode::Overwrite).has_value());
    EXPECT_EQ(read_file(target_), "NEW");
    EXPECT_EQ(fs::status(target_).permissions(), mode);
    // Removing the target lets the next round's prepare write a fresh file.
    fs::remove(target_);
  }
}

TEST_F(ConflictModeTest, OnlyStalePartFilesOfOurOwnAreRemoved) {
  const fs::path out = dir_.path() / "out";
  // One hour back lies well before the run start passed below, so aged files count as stale.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const auto make = [&](const std::string& name, bool aged) {
    const fs::path path = dir_.write("out/" + name, "partial");
    if (aged) fs::last_write_time(path, old);
    return path;
  };
  // Only this entry may go: it has our lower-case hex name, is old, and is not held by anyone.
  make(".quillmere-0123456789abcdef.part", true);  // left by a killed run
  make(".quillmere-fedcba9876543210.part", false);  // written since this run's start
  make(".quillmere-0123456789ABCDEF.part", true);   // not a name we give
  make("photo.part", true);
  // An exclusive flock marks a part file that a live run is still writing, so its age must not
  // matter.
  const fs::path held = make(".quillmere-00000000000000aa.part", true);
  // UniqueFd keeps the descriptor, and with it the lock, open until the end of the test.
  const UniqueFd holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);  // a run still writing it
  // A folder under a part-file name must be kept even when it is old.
  fs::create_directory(out / ".quillmere-00000000000000bb.part");
  fs::last_write_time(out / ".quillmere-00000000000000bb.part", old);

  // A run that started a minute ago: the fresh part file is its own.
  remove_stale_part_files(out, std::chrono::system_clock::now() - std::chrono::minutes(1));
  EXPECT_EQ(tree(out), (std::set<std::string>{".quillmere-fedcba9876543210.part", ".quillmere-0123456789ABCDEF.part",
                                              "photo.part", ".quillmere-00000000000000aa.part",
                                              ".quillmere-00000000000000bb.part"}));
}

TEST_F(ConflictModeTest, SidecarWritesTheWholeBufferEvenWhenEmpty) {
  // An empty buffer under CreateNew must still create a zero-byte regular file.
  ASSERT_TRUE(write_sidecar_file(target_, {}, ConflictMode::CreateNew).has_value());
  EXPECT_TRUE(fs::is_regular_file(target_));
  EXPECT_EQ(fs::file_size(target_), 0U);

  // A 1 MiB buffer (1 << 20 bytes) replaces the empty file and must arrive complete.
  const std::string content(1 << 20, 'x');
  auto replaced = write_sidecar_file(target_, std::as_bytes(std::span(content)), ConflictMode::Overwrite);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(read_file(target_), content);
}

// Matching is exact: case and trailing spaces count. A name found in both sets gets Overwrite, and
// a name found in neither gets CreateNew.
TEST(ConflictModeFor, OverwriteSetIsTestedFirst) {
  const NameSet overwrite{"a.jpg", "both.jpg"};
  const NameSet skip{"b.jpg", "both.jpg"};
  EXPECT_EQ(conflict_mode_for("a.jpg", overwrite, skip), ConflictMode::Overwrite);
  EXPECT_EQ(conflict_mode_for("b.jpg", overwrite, skip), ConflictMode::Skip);
  EXPECT_EQ(conflict_mode_for("both.jpg", overwrite, skip), ConflictMode::Overwrite);
  EXPECT_EQ(conflict_mode_for("A.jpg", overwrite, skip), ConflictMode::CreateNew);
  EXPECT_EQ(conflict_mode_for("a.jpg ", overwrite, skip), ConflictMode::CreateNew);
}

class ExportOneFileTest : public ::testing::Test {
 protected:
  // With both sets empty every name is placed under CreateNew.
  Result<WriteOutcome> run(std::string_view name, const NameSet& overwrite = {}, const NameSet& skip = {}) const {
    return export_one_file((dir_.path() / "src").string(), (dir_.path() / "out").string(), name, overwrite, skip);
  }

  TempDir dir_;
};

// The whole temporary folder is compared before and after, so a refused name must not even create
// or touch anything in out/.
TEST_F(ExportOneFileTest, UnsafeNamesTouchNothing) {
  dir_.write("IMG.jpg", "outside the source folder");
  dir_.write("src/sub/IMG.jpg", "in a sub-folder");
  dir_.write("src/IMG.jpg", "photo");
  fs::create_directories(dir_.path() / "out");
  const auto before = tree(dir_.path());
  for (std::string_view name : {"../IMG.jpg", "..\\IMG.jpg", "sub/IMG.jpg", "./IMG.jpg", "C:IMG.jpg", "/IMG.jpg",
                                "\\\\srv\\s", "..", ".", ""}) {
    // Each refusal names the file exactly as it was passed in.
    auto result = run(name);
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error(), AppError::for_file(ErrorCode::UnsafeFileName, std::string(name)));
  }
  // The length 12 keeps the embedded NUL in the name and in the error's subject.
  const std::string with_nul("IMG.jpg\0.txt", 12);
  EXPECT_EQ(run(with_nul).error(), AppError::for_file(ErrorCode::UnsafeFileName, with_nul));
  EXPECT_EQ(tree(dir_.path()), before);
}

TEST_F(ExportOneFileTest, CopiesBytesAndNamesErrorsByTheTextReceived) {
  // The 17 bytes include 0xFF, 0xD8 and an embedded NUL, so the copy must be byte-exact.
  const std::string photo("\xff\xd8 binary \0 bytes", 17);
  dir_.write("src/IMG.jpg", photo);
  fs::create_directories(dir_.path() / "src/Folder.jpg");
  fs::create_directories(dir_.path() / "out");

  // The trailing separator is stripped when naming the copy, which lands at out/IMG.jpg.
  ASSERT_EQ(run("IMG.jpg/"), WriteOutcome::Written);
  EXPECT_EQ(read_file(dir_.path() / "out/IMG.jpg"), photo);

  // The mode is chosen by the text as received, trailing separator included.
  EXPECT_EQ(run("IMG.jpg/", {}, {"IMG.jpg/"}), WriteOutcome::Skipped);
  // The skip set holds "IMG.jpg", not the received "IMG.jpg/", so CreateNew applies and the
  // existing copy is reported.
  EXPECT_EQ(run("IMG.jpg/", {}, {"IMG.jpg"}).error(),
            AppError::for_file(ErrorCode::DestinationFileExists, "IMG.jpg/"));
  // A name in both sets is overwritten.
  EXPECT_EQ(run("IMG.jpg", {"IMG.jpg"}, {"IMG.jpg"}), WriteOutcome::Written);

  // A source that is a folder and a source that does not exist are both reported as
  // SourcePhotoMissing.
  EXPECT_EQ(run("Folder.jpg").error(), AppError::for_file(ErrorCode::SourcePhotoMissing, "Folder.jpg"));
  EXPECT_EQ(run("none.jpg").error(), AppError::for_file(ErrorCode::SourcePhotoMissing, "none.jpg"));

  fs::create_directories(dir_.path() / "out/dir.jpg");
  dir_.write("src/dir.jpg", "x");
  // Overwriting onto a folder fails as CopyFailed, with the OS message kept as the detail.
  const auto into_folder = run("dir.jpg", {"dir.jpg"});
  ASSERT_FALSE(into_folder.has_value());
  EXPECT_EQ(into_folder.error().code(), ErrorCode::CopyFailed);
  EXPECT_EQ(into_folder.error().subject(), "dir.jpg");
  EXPECT_EQ(into_folder.error().detail(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace quillmere::selection
