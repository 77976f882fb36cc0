// An export killed while it copies never leaves a partly written file under a photo's name,
// and a later run into the same folder clears what the killed one left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/invoke_harness.hpp"
#include "support/temp_dir.hpp"

// Passed to posix_spawn so the child runs with the test's environment.
extern char** environ;

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Five photos of 24 MiB each (24 << 20 bytes) keep the copy running long enough for the kill to
// land while later photos are still unfinished.
constexpr int kPhotos = 5;
constexpr std::size_t kPhotoBytes = std::size_t{24} << 20;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Builds the JSON given to export_selected: p1.jpg to p5.jpg without annotations, no extra
// extensions, and empty overwrite and skip lists, so every photo is placed under CreateNew.
std::string export_args(const fs::path& source, const fs::path& output) {
  json selections = json::array();
  for (int i = 1; i <= kPhotos; ++i) {
    selections.push_back({{"id", std::to_string(i)},
                          {"fileName", "p" + std::to_string(i) + ".jpg"},
                          {"annotation", {{"text", nullptr}, {"hasAudio", false}, {"audioExtension", nullptr},
                                          {"hasDrawing", false}}}});
  }
  return json{{"serverUrl", "http://127.0.0.1:9"},     {"galleryId", "g"},
              {"apiKey", "k"},                          {"sourceFolder", source.string()},
              {"outputFolder", output.string()},        {"selections", selections},
              {"additionalExtensions", json::array()}, {"includeAnnotations", false},
              {"overwriteFileNames", json::array()},   {"skipFileNames", json::array()}}
      .dump();
}

// This check is looser than the names the export gives its temporaries, so any part file counts.
bool is_part_file(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with(".quillmere-") && name.ends_with(".part");
}

// True once `output` holds a name other than a part file.
bool has_final_name(const fs::path& output) {
  std::error_code error;
  // The error_code overloads make a not-yet-created output folder read as having no final name
  // instead of throwing.
  for (fs::directory_iterator it(output, error), end; !error && it != end; it.increment(error)) {
    if (!is_part_file(it->path())) return true;
  }
  return false;
}

// Starts the harness on the export and kills it as soon as a photo's name appears in
// `output`, while later photos are still being copied.
void kill_export_when_a_photo_appears(const std::string& args, const fs::path& output) {
  const std::string binary = std::string(QUILLMERE_BUILD_DIR) + "/quillmere-invoke";
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("export_selected"),
                          const_cast<char*>(args.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes to /dev/null so its answer does not mix into the test output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Polls every 200 µs for up to 120 s. The kill is sent even if no name appears, so the child is
  // never left running.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < give_up) {
    if (has_final_name(output)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
  // Waiting for the child guarantees nothing more is written while the folder is inspected.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(KilledExport, FinalNamesHoldWholePhotosOrNothing) {
  testing::TempDir dir;
  const fs::path source = dir.path() / "source";
  const fs::path output = dir.path() / "output";
  // The fixed seed gives the same bytes on every run, and random content keeps a truncated copy
  // from matching by chance.
  std::mt19937_64 random(7);
  std::vector<std::string> photos;
  for (int i = 1; i <= kPhotos; ++i) {
    std::string bytes(kPhotoBytes, '\0');
    // Fills 8 bytes at a time. 24 MiB is a multiple of 8, so no tail is left unfilled.
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(std::uint64_t)) {
      const std::uint64_t value = random();
      std::memcpy(bytes.data() + at, &value, sizeof value);
    }
    photos.push_back(bytes);
    dir.write("source/p" + std::to_string(i) + ".jpg", bytes);
  }
  const std::string args = export_args(source, output);

  kill_export_when_a_photo_appears(args, output);
  std::vector<fs::path> left_parts;
  for (const auto& entry : fs::directory_iterator(output)) {
    if (is_part_file(entry.path())) {
      left_parts.push_back(entry.path());
      continue;
    }
    const std::string name = entry.path().filename().string();
    // Final names are "pN.jpg", six characters long, with the digit at index 1, so "p3.jpg" maps
    // to photos[2]. Any other name gives 0 and fails the check below.
    const int index = name.size() == 6 ? name[1] - '0' : 0;
    ASSERT_TRUE(index >= 1 && index <= kPhotos) << name;
    // Any name that is not a part file must hold the whole photo: the killed run may stop early,
    // but never leave half a photo under its final name.
    EXPECT_TRUE(read_file(entry.path()) == photos[static_cast<std::size_t>(index - 1)])
        << name << " is not the whole photo (" << fs::file_size(entry.path()) << " bytes)";
  }

  // The next run, started after the killed one, removes its part files and fills the gaps.
  for (const fs::path& part : left_parts) {
    // Backdating by five minutes puts the part files before the next run's start, so that run
    // treats them as stale.
    fs::last_write_time(part, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  const testing::HarnessRun again = testing::invoke("export_selected", args);
  EXPECT_TRUE(again.resolved) << again.answer;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(output)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  // Afterwards the folder holds exactly the five photos: no part file survives, and the photos the
  // killed run missed are now present.
  EXPECT_EQ(names, (std::vector<std::string>{"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}));
  for (int i = 1; i <= kPhotos; ++i) {
    EXPECT_TRUE(read_file(output / ("p" + std::to_string(i) + ".jpg")) == photos[static_cast<std::size_t>(i - 1)]);
  }
}

}  // namespace
}  // namespace quillmere
