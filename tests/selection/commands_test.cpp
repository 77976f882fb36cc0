// The selection commands end to end: the headless harness against the fake service and
// temporary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.hpp"
#include "support/invoke_harness.hpp"
#include "support/temp_dir.hpp"

// Declared here so that posix_spawn in the killed-run test can hand the child this process's
// environment, including the TMPDIR that ScopedEnv has just set.
extern char** environ;

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::AnnotationSeed;
using testing::FakeGallery;
using testing::FakePhoto;
using testing::FakeService;
using testing::FakeState;
using testing::HarnessRun;
using testing::ScriptedReply;
using testing::TempDir;

// Progress channel for export_selected; payloads() checks each event of an export run against it.
constexpr std::string_view kExportChannel = "watermark://selection-export-progress";
// Progress channel for download_annotations; the download tests pass it to payloads() so an event
// on the export channel shows up as a failure.
constexpr std::string_view kDownloadChannel = "watermark://annotation-download-progress";

// Reads the whole file as bytes. A file that cannot be opened yields an empty string rather than
// an error, so a test fails on the content comparison and does not abort.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every entry below `root` with its content (files) or kind, links not followed.
std::set<std::string> snapshot(const fs::path& root) {
  // A std::set keeps the entries sorted, so two snapshots compare equal whatever order the
  // directory walk visits entries in.
  std::set<std::string> entries;
  // recursive_directory_iterator does not descend into directory symlinks by default, so a link to
  // a folder shows up as a single entry and the tree under it is not listed twice.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // The link test comes first because is_regular_file on a directory entry follows links.
    // Recording the link's target text lets a test tell a link from a plain file with the same
    // content.
    if (entry.is_symlink()) {
      entries.insert(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_regular_file()) {
      // Content is part of the entry, so a changed byte in any file makes two snapshots differ;
      // for example "A.jpg = photo A" versus "A.jpg = old A".
      entries.insert(name + " = " + read_file(entry.path()));
    } else {
      // Directories and every other kind of entry get a trailing slash, which is how tests spot a
      // folder standing where a file was expected, such as "G.comment.txt/".
      entries.insert(name + "/");
    }
  }
  return entries;
}

// Builds a photo for the fake service. `audio` and `drawing` are the bodies served as that photo's
// annotation media, and they end up verbatim in the downloaded sidecar files. `selected` and
// `annotation` keep their defaults; the fetch test sets them itself.
FakePhoto fake_photo(std::string id, std::string file_name, std::optional<std::string> audio = std::nullopt,
                     std::optional<std::string> drawing = std::nullopt) {
  FakePhoto photo;
  photo.id = std::move(id);
  photo.file_name = std::move(file_name);
  photo.audio = std::move(audio);
  photo.drawing = std::move(drawing);
  return photo;
}

// Builds the annotation object a selection carries. Absent optionals become explicit JSON nulls,
// not missing keys, the same shape fetch_selections answers with when the service omits a field.
json annotation(std::optional<std::string> text, bool has_audio = false,
                std::optional<std::string> audio_extension = std::nullopt, bool has_drawing = false) {
  return json{{"text", text ? json(*text) : json(nullptr)},
              {"hasAudio", has_audio},
              {"audioExtension", audio_extension ? json(*audio_extension) : json(nullptr)},
              {"hasDrawing", has_drawing}};
}

// One selection entry as the export and download commands take it. The default annotation has no
// text, no audio and no drawing, so such a selection produces no comment or media sidecar.
json selection(std::string id, std::string file_name, json note = annotation(std::nullopt)) {
  return json{{"id", std::move(id)}, {"fileName", std::move(file_name)}, {"annotation", std::move(note)}};
}

// The exact error answer for a source folder that is not a directory. It is dumped so tests can
// compare it with the harness answer as a string, the path included verbatim.
std::string not_a_directory(const std::string& path) {
  return json{{"code", "notADirectory"}, {"path", path}}.dump();
}

// Collects the event payloads in the order they were emitted. Each event is also checked against
// `channel`; an event on a wrong channel is a non-fatal failure and is still returned.
std::vector<std::string> payloads(const HarnessRun& run, std::string_view channel) {
  std::vector<std::string> out;
  for (const auto& event : run.events) {
    EXPECT_EQ(event.channel, channel);
    out.push_back(event.payload);
  }
  return out;
}

// Each test gets a fresh temporary folder and fake service. SetUp creates only the source folder,
// so tests can check whether a command creates the output folder or leaves it absent.
class SelectionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output folder is deliberately not created here; several tests assert that it never
    // appears.
    fs::create_directories(source());
    // Gallery "g1" is the one that access() names, so every remote command in these tests talks to
    // it.
    service_.edit([](FakeState& s) {
      FakeGallery gallery;
      gallery.id = "g1";
      gallery.name = "Wedding";
      s.galleries.push_back(std::move(gallery));
    });
  }

  // The folder photos are read from. download_annotations also writes its sidecars here, which is
  // why the download tests snapshot source().
  fs::path source() const { return dir_.path() / "source"; }
  // The export target, created only by the commands or by a test's own writes.
  fs::path output() const { return dir_.path() / "output"; }

  // Appends to gallery g1. The find_gallery result is dereferenced without a check, so this relies
  // on SetUp having created g1.
  void seed_photo(FakePhoto photo) {
    service_.edit([&photo](FakeState& s) { s.find_gallery("g1")->photos.push_back(std::move(photo)); });
  }

  // The three connection keys every remote command reads. The trailing slash on the URL does not
  // appear in the request targets, so the commands join the base URL and path without doubling the
  // slash.
  json access() const { return json{{"serverUrl", service_.url() + "/"}, {"galleryId", "g1"}, {"apiKey", "test-key"}}; }

  // Fills in every key export_selected requires. By default there are no extra extensions,
  // annotations are included, the overwrite and skip lists are empty and the output is output().
  // It returns the raw run and asserts nothing.
  HarnessRun export_selected(json selections, json extensions = json::array(), bool include_annotations = true,
                             json overwrite = json::array(), json skip = json::array(),
                             std::optional<std::string> output_folder = std::nullopt) const {
    json args = access();
    args["sourceFolder"] = source().string();
    args["outputFolder"] = output_folder.value_or(output().string());
    args["selections"] = std::move(selections);
    args["additionalExtensions"] = std::move(extensions);
    args["includeAnnotations"] = include_annotations;
    args["overwriteFileNames"] = std::move(overwrite);
    args["skipFileNames"] = std::move(skip);
    return testing::invoke("export_selected", args.dump());
  }

  // Same for download_annotations, which has no output folder: sidecars land in the source folder,
  // so overriding `source_folder` also moves where files are written.
  HarnessRun download_annotations(json selections, json overwrite = json::array(), json skip = json::array(),
                                  std::optional<std::string> source_folder = std::nullopt) const {
    json args = access();
    args["sourceFolder"] = source_folder.value_or(source().string());
    args["selections"] = std::move(selections);
    args["overwriteFileNames"] = std::move(overwrite);
    args["skipFileNames"] = std::move(skip);
    return testing::invoke("download_annotations", args.dump());
  }

  // Owns the temporary tree that source(), output() and every dir_.write path live under.
  TempDir dir_;
  FakeService service_;
};

// ---- fetch_selections / fetch_annotated_photos

TEST_F(SelectionCommands, FetchAnswersThePhotosInReplyOrder) {
  // Only p1 and p2 are selected. p3 is annotated but unselected, so it should appear in the
  // annotated list and not in the selections.
  FakePhoto plain = fake_photo("p1", "A.jpg");
  plain.selected = true;
  FakePhoto commented = fake_photo("p2", "B.jpg");
  commented.selected = true;
  commented.annotation = AnnotationSeed{"nice", true, "m4a", false};
  FakePhoto unselected = fake_photo("p3", "C.jpg");
  unselected.annotation = AnnotationSeed{std::nullopt, false, std::nullopt, true};
  seed_photo(plain);
  seed_photo(commented);
  seed_photo(unselected);

  json args = access();
  // A doubled trailing slash still yields clean targets such as "/galleries/g1/selections", as the
  // request checks below show.
  args["serverUrl"] = service_.url() + "//";
  const auto selections = testing::invoke("fetch_selections", args.dump());
  ASSERT_TRUE(selections.resolved) << selections.answer;
  // A selected photo with no annotation still gets a full annotation object with null text and
  // false flags, and photos keep the service's order.
  EXPECT_EQ(selections.answer,
            R"([{"id":"p1","fileName":"A.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false}},)"
            R"({"id":"p2","fileName":"B.jpg","annotation":{"text":"nice","hasAudio":true,"audioExtension":"m4a","hasDrawing":false}}])");

  const auto annotated = testing::invoke("fetch_annotated_photos", args.dump());
  ASSERT_TRUE(annotated.resolved) << annotated.answer;
  // Two annotated photos, p2 then p3. The annotated list ignores the selected flag, which is why
  // unselected p3 is at index 1.
  EXPECT_EQ(json::parse(annotated.answer).size(), 2U);
  EXPECT_EQ(json::parse(annotated.answer)[1]["id"], "p3");

  const auto requests = service_.requests();
  // One GET per command and nothing else; the API key travels as a bearer token.
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].target, "/galleries/g1/selections");
  EXPECT_EQ(requests[1].target, "/galleries/g1/annotated-photos");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer test-key");
}

TEST_F(SelectionCommands, FetchReadsRepliesStrictly) {
  struct Case {
    const char* command;
    ScriptedReply reply;
    bool resolved;
    std::string answer;
  };
  const std::string decode_failure = R"({"code":"selectionsFetchFailed","detail":"error decoding response body"})";
  // Unknown keys ("next", "x", "y") are ignored. Missing annotation fields default to null or
  // false, and duplicate entries are kept. A null annotation, a missing fileName or an empty 204
  // body fails decoding. A 401 maps to unauthorized whatever its body says, while a 426 maps to
  // appUpdateRequired only when the body carries that code; any other code falls back to the
  // status line plus body.
  const Case cases[] = {
      {"fetch_selections", ScriptedReply::json(200, R"({"photos":[],"next":1})"), true, "[]"},
      {"fetch_selections",
       ScriptedReply::json(200, R"({"photos":[{"id":"1","fileName":"a","x":1,"annotation":{"hasAudio":false,"hasDrawing":true,"y":2}}]})"),
       true,
       R"([{"id":"1","fileName":"a","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":true}}])"},
      {"fetch_selections",
       ScriptedReply::json(200, R"({"photos":[{"id":"1","fileName":"a"},{"id":"1","fileName":"a"}]})"), true,
       R"([{"id":"1","fileName":"a","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false}},)"
       R"({"id":"1","fileName":"a","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false}}])"},
      {"fetch_selections", ScriptedReply::json(200, R"({"photos":[{"id":"1","fileName":"a","annotation":null}]})"),
       false, decode_failure},
      {"fetch_selections", ScriptedReply::json(200, R"({"photos":[{"id":"1"}]})"), false, decode_failure},
      {"fetch_selections", ScriptedReply::empty(204), false, decode_failure},
      {"fetch_selections", ScriptedReply::error_code(401, "appUpdateRequired"), false, R"({"code":"unauthorized"})"},
      {"fetch_selections", ScriptedReply::error_code(426, "appUpdateRequired"), false,
       R"({"code":"appUpdateRequired"})"},
      {"fetch_selections", ScriptedReply::error_code(426, "galleryLimitReached"), false,
       R"({"code":"selectionsFetchFailed","detail":"HTTP 426 Upgrade Required: {\"code\":\"galleryLimitReached\"}"})"},
      {"fetch_annotated_photos", ScriptedReply::text(404, "gone"), false,
       R"({"code":"annotationsFetchFailed","detail":"HTTP 404 Not Found: gone"})"},
      {"fetch_annotated_photos", ScriptedReply::json(200, "null"), false,
       R"({"code":"annotationsFetchFailed","detail":"error decoding response body"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Rescripting before every invoke gives each case its own reply; the wildcard covers both the
    // selections and the annotated-photos paths.
    service_.script("GET", "/galleries/g1/*", {c.reply});
    const auto run = testing::invoke(c.command, access().dump());
    EXPECT_EQ(run.resolved, c.resolved);
    EXPECT_EQ(run.answer, c.answer);
    // Fetches never emit progress events, on success or failure.
    EXPECT_TRUE(run.events.empty());
  }
}

// ---- export_selected

TEST_F(SelectionCommands, ExportReportsAMixedRunInOrder) {
  // A.CR2 and A.xmp match the extra extensions " .CR2" and "XMP", so surrounding spaces and a
  // leading dot are dropped and case is ignored. A.xmp already exists in the output and is listed
  // nowhere, so it fails with destinationFileExists. B.jpg exists and is in the skip list. C.jpg
  // is missing from the source, yet its C.CR2 companion still copies.
  TempDir& d = dir_;
  d.write("source/A.jpg", "photo A");
  d.write("source/A.CR2", "raw A");
  d.write("source/A.xmp", "xmp A");
  d.write("source/B.jpg", "photo B");
  d.write("source/D.jpg", "photo D");
  d.write("source/C.CR2", "raw C");
  d.write("source/E.jpg", "photo E");
  d.write("source/G.jpg", "photo G");
  d.write("output/B.jpg", "old B");
  d.write("output/A.xmp", "old xmp");
  d.write("output/D.annotation-drawing.png", "old drawing");
  // G.comment.txt is a folder in the output and is listed for overwrite, so writing the comment
  // fails with copyFailed instead of being refused up front.
  fs::create_directories(output() / "G.comment.txt");
  seed_photo(fake_photo("p4", "D.jpg", "AUDIO", "PNG-D"));
  seed_photo(fake_photo("p5", "E.jpg", std::nullopt, "PNG-E"));
  // Only p5's drawing is refused. The unauthorized error is reported as a sidecarFailed under the
  // photo's name E.jpg, and the photo itself stays fileDone.
  service_.script("GET", "/galleries/g1/photos/p5/annotation/drawing", {ScriptedReply::error_code(401, "x")});

  const auto run = export_selected(
      json::array({selection("p1", "A.jpg"), selection("p2", "B.jpg", annotation("nice")),
                   selection("p3", "C.jpg"), selection("p4", "D.jpg", annotation("hi", true, "m4a", true)),
                   selection("p5", "E.jpg", annotation(std::nullopt, false, std::nullopt, true)),
                   selection("p6", "sub/F.jpg", annotation("x")), selection("p7", "G.jpg", annotation("g"))}),
      json::array({" .CR2", "XMP"}), true, json::array({"G.comment.txt"}),
      json::array({"B.jpg", "D.annotation-drawing.png"}));

  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(run.answer, "null");
  // Counts cover photos only: A, D, E and G succeed (4), C and sub/F fail (2), B is skipped (1).
  // Sidecar failures on A, E and G do not change their photo's status. Each photo's sidecars
  // follow it directly, before the next photo's fileDone.
  EXPECT_EQ(payloads(run, kExportChannel),
            (std::vector<std::string>{
                R"({"status":"started","total":7})",
                R"({"status":"fileDone","fileName":"A.jpg","index":1,"total":7})",
                R"({"status":"sidecarDone","fileName":"A.CR2"})",
                R"({"status":"sidecarFailed","fileName":"A.xmp","error":{"code":"destinationFileExists","fileName":"A.xmp"}})",
                R"({"status":"fileSkipped","fileName":"B.jpg","index":2,"total":7})",
                R"({"status":"sidecarDone","fileName":"B.comment.txt"})",
                R"({"status":"fileFailed","fileName":"C.jpg","index":3,"total":7,"error":{"code":"sourcePhotoMissing","fileName":"C.jpg"}})",
                R"({"status":"sidecarDone","fileName":"C.CR2"})",
                R"({"status":"fileDone","fileName":"D.jpg","index":4,"total":7})",
                R"({"status":"sidecarDone","fileName":"D.comment.txt"})",
                R"({"status":"sidecarDone","fileName":"D.annotation-audio.m4a"})",
                R"({"status":"sidecarSkipped","fileName":"D.annotation-drawing.png"})",
                R"({"status":"fileDone","fileName":"E.jpg","index":5,"total":7})",
                R"({"status":"sidecarFailed","fileName":"E.jpg","error":{"code":"unauthorized"}})",
                R"({"status":"fileFailed","fileName":"sub/F.jpg","index":6,"total":7,"error":{"code":"unsafeFileName","fileName":"sub/F.jpg"}})",
                R"({"status":"fileDone","fileName":"G.jpg","index":7,"total":7})",
                // A sidecar's copyFailed names the sidecar, a companion's its source path (below).
                R"x({"status":"sidecarFailed","fileName":"G.comment.txt","error":{"code":"copyFailed","fileName":"G.comment.txt","detail":"Is a directory (os error 21)"}})x",
                R"({"status":"finished","succeeded":4,"failed":2,"skipped":1})",
            }));

  // Existing targets that were refused or skipped keep their old content. E gets no drawing, sub/F
  // places nothing, and the G.comment.txt folder is left as it was.
  EXPECT_EQ(snapshot(output()),
            (std::set<std::string>{"A.jpg = photo A", "A.CR2 = raw A", "A.xmp = old xmp", "B.jpg = old B",
                                   "B.comment.txt = nice", "C.CR2 = raw C", "D.jpg = photo D", "D.comment.txt = hi",
                                   "D.annotation-audio.m4a = AUDIO", "D.annotation-drawing.png = old drawing",
                                   "E.jpg = photo E", "G.jpg = photo G", "G.comment.txt/"}));
  // Only the media that the annotations call for were asked for, recording before drawing.
  std::vector<std::string> targets;
  for (const auto& request : service_.requests()) targets.push_back(request.target);
  // Sorted because the media requests carry no order guarantee. p2 and p7 have text only and p1,
  // p3 and p6 have no media flags, so only p4's audio and drawing and p5's drawing were requested.
  std::ranges::sort(targets);
  EXPECT_EQ(targets, (std::vector<std::string>{"/galleries/g1/photos/p4/annotation/audio",
                                               "/galleries/g1/photos/p4/annotation/drawing",
                                               "/galleries/g1/photos/p5/annotation/drawing"}));
}

TEST_F(SelectionCommands, ExportRepeatedNamesAndCompanionFailures) {
  dir_.write("source/A.jpg", "photo A");
  // write returns the companion's source path, which is what a companion's copyFailed names,
  // unlike a sidecar's, which names the output file.
  const fs::path companion = dir_.write("source/A.xmp", "xmp A");
  fs::create_directories(output() / "A.xmp");
  const auto run = export_selected(
      json::array({selection("p1", "A.jpg", annotation("first")), selection("p2", "A.jpg", annotation("second"))}),
      json::array({"xmp"}), true, json::array({"A.xmp"}));
  ASSERT_TRUE(run.resolved) << run.answer;
  const std::string folder_in_the_way =
      R"({"status":"sidecarFailed","fileName":"A.xmp","error":{"code":"copyFailed","fileName":)" +
      json(companion.string()).dump() + R"x(,"detail":"Is a directory (os error 21)"}})x";
  // The later selection's media replace the earlier one's; the second copy meets the first.
  EXPECT_EQ(payloads(run, kExportChannel),
            (std::vector<std::string>{
                R"({"status":"started","total":2})",
                R"({"status":"fileDone","fileName":"A.jpg","index":1,"total":2})",
                folder_in_the_way,
                R"({"status":"sidecarDone","fileName":"A.comment.txt"})",
                R"({"status":"fileFailed","fileName":"A.jpg","index":2,"total":2,"error":{"code":"destinationFileExists","fileName":"A.jpg"}})",
                folder_in_the_way,
                R"({"status":"sidecarFailed","fileName":"A.comment.txt","error":{"code":"destinationFileExists","fileName":"A.comment.txt"}})",
                R"({"status":"finished","succeeded":1,"failed":1,"skipped":0})",
            }));
  // The one comment file that was written holds the later selection's text, even though the second
  // write of that name was refused.
  EXPECT_EQ(read_file(output() / "A.comment.txt"), "second");
}

TEST_F(SelectionCommands, ExportWithoutAnnotationsSendsNothingToTheService) {
  dir_.write("source/A.jpg", "photo A");
  // includeAnnotations is false, so the audio and drawing flags are ignored. The nested output
  // path does not exist yet and the command creates all three levels.
  const auto run = export_selected(json::array({selection("p1", "A.jpg", annotation("t", true, "m4a", true))}),
                                   json::array(), false, json::array(), json::array(),
                                   (output() / "one/two/three").string());
  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(payloads(run, kExportChannel).back(), R"({"status":"finished","succeeded":1,"failed":0,"skipped":0})");
  EXPECT_EQ(snapshot(output() / "one/two/three"), std::set<std::string>{"A.jpg = photo A"});
  // With annotations off, the service is never contacted.
  EXPECT_EQ(service_.request_count(), 0U);
}

TEST_F(SelectionCommands, ExportFolderErrorsSendNoEvents) {
  dir_.write("a-file", "keep");
  fs::create_directory_symlink(source(), dir_.path() / "link-to-source");
  const std::string src = source().string();
  struct Case {
    std::string source_folder;
    std::string output_folder;
    std::string code;
  };
  // Missing or non-folder sources give notADirectory. An output that is a file, or lies under a
  // file, gives outputDirUnavailable. Every spelling of the source as output is refused, including
  // a trailing slash, "./", a ".." detour and a symlink, so the paths are compared after resolving
  // them.
  const Case cases[] = {
      {(dir_.path() / "missing").string(), output().string(), "notADirectory"},
      {(dir_.path() / "a-file").string(), output().string(), "notADirectory"},
      {src, (dir_.path() / "a-file").string(), "outputDirUnavailable"},
      {src, (dir_.path() / "a-file/below").string(), "outputDirUnavailable"},
      {src, src, "exportOutputSameAsSource"},
      {src, src + "/", "exportOutputSameAsSource"},
      {src, src + "/./", "exportOutputSameAsSource"},
      {src, (source() / ".." / "source").string(), "exportOutputSameAsSource"},
      {src, (dir_.path() / "link-to-source").string(), "exportOutputSameAsSource"},
  };
  // Written after the table and before the snapshot, so `before` already includes it and a stray
  // copy would show as a difference.
  dir_.write("source/A.jpg", "photo A");
  const auto before = snapshot(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_folder + " -> " + c.output_folder);
    json args = access();
    // A.jpg is in the overwrite list, so the same-folder cases are stopped by the folder check and
    // not by a destinationFileExists on the photo itself.
    args.update(json{{"sourceFolder", c.source_folder},
                     {"outputFolder", c.output_folder},
                     {"selections", json::array({selection("p1", "A.jpg")})},
                     {"additionalExtensions", json::array()},
                     {"includeAnnotations", false},
                     {"overwriteFileNames", json::array({"A.jpg"})},
                     {"skipFileNames", json::array()}});
    const auto run = testing::invoke("export_selected", args.dump());
    EXPECT_FALSE(run.resolved);
    const json error = json::parse(run.answer);
    EXPECT_EQ(error["code"], c.code);
    if (c.code == "notADirectory") {
      // The error path is the argument exactly as given, not a resolved form.
      EXPECT_EQ(error["path"], c.source_folder);
    }
    if (c.code == "outputDirUnavailable") {
      EXPECT_EQ(error["path"], c.output_folder);
      // The detail carries the OS error text, for example "(os error 20)" when a file sits where a
      // folder is needed.
      EXPECT_NE(error["detail"].get<std::string>().find("(os error "), std::string::npos);
    }
    EXPECT_TRUE(run.events.empty());
  }
  // No case creates folders or files anywhere in the tree, not even the absent output() that some
  // cases name.
  EXPECT_EQ(snapshot(dir_.path()), before);  // output() itself was never needed
}

TEST_F(SelectionCommands, OverwriteThroughLinksLeavesTheOriginalsIntact) {
  dir_.write("source/IMG.jpg", "new photo");
  dir_.write("source/IMG.CR2", "new raw");
  dir_.write("source/IMG.xmp", "new xmp");
  // The originals live outside both folders; the output names point at them through a symlink and
  // a hard link.
  const fs::path photo_original = dir_.write("originals/IMG.jpg", "ORIGINAL PHOTO");
  const fs::path raw_original = dir_.write("originals/IMG.CR2", "ORIGINAL RAW");
  fs::create_directories(output());
  fs::create_symlink(photo_original, output() / "IMG.jpg");
  // A hard link shares the original's inode, so writing into the existing output file would change
  // "ORIGINAL RAW".
  fs::create_hard_link(raw_original, output() / "IMG.CR2");
  // A link back into the source folder: overwriting it must not touch the source.
  fs::create_symlink(source() / "IMG.xmp", output() / "IMG.xmp");

  const auto run = export_selected(json::array({selection("p1", "IMG.jpg")}), json::array({"cr2", "xmp"}), false,
                                   json::array({"IMG.jpg", "IMG.CR2", "IMG.xmp"}));
  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(payloads(run, kExportChannel),
            (std::vector<std::string>{R"({"status":"started","total":1})",
                                      R"({"status":"fileDone","fileName":"IMG.jpg","index":1,"total":1})",
                                      R"({"status":"sidecarDone","fileName":"IMG.CR2"})",
                                      R"({"status":"sidecarDone","fileName":"IMG.xmp"})",
                                      R"({"status":"finished","succeeded":1,"failed":0,"skipped":0})"}));
  // The originals survive, so overwriting replaces the directory entry with a new file rather than
  // writing through the link.
  EXPECT_EQ(read_file(photo_original), "ORIGINAL PHOTO");
  EXPECT_EQ(read_file(raw_original), "ORIGINAL RAW");
  EXPECT_EQ(snapshot(source()),
            (std::set<std::string>{"IMG.jpg = new photo", "IMG.CR2 = new raw", "IMG.xmp = new xmp"}));
  // The output now holds plain files with the new content; no entry is a link any more, since the
  // snapshot would show "->" for a link.
  EXPECT_EQ(snapshot(output()),
            (std::set<std::string>{"IMG.jpg = new photo", "IMG.CR2 = new raw", "IMG.xmp = new xmp"}));
}

TEST_F(SelectionCommands, UnsafeNamesTouchNothingOutsideTheOutputFolder) {
  dir_.write("escape.jpg", "outside");
  dir_.write("source/sub/IMG.jpg", "nested");
  fs::create_directories(output());
  const fs::path absolute = dir_.path() / "escape.jpg";
  // Each name escapes or leaves the flat output folder in a different way: parent steps with
  // either separator, a subfolder, an absolute path, a drive-relative form, a bare ".." and an
  // empty name.
  const std::vector<std::string> names{"../escape.jpg", "..\\escape.jpg", "sub/IMG.jpg", absolute.string(),
                                       "C:escape.jpg", "..", ""};
  json selections = json::array();
  // Every selection carries a note, so a name that slipped through would also write a comment
  // sidecar outside.
  for (const auto& name : names) selections.push_back(selection("p", name, annotation("note")));
  const auto before = snapshot(dir_.path());

  const auto exported = export_selected(selections, json::array({"jpg"}), true);
  ASSERT_TRUE(exported.resolved) << exported.answer;
  const auto events = payloads(exported, kExportChannel);
  // One failure per name plus the started and finished events; i + 1 skips the started event. The
  // "jpg" extension shows that no companion copy is attempted for a refused name either.
  ASSERT_EQ(events.size(), names.size() + 2);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(json::parse(events[i + 1])["error"], (json{{"code", "unsafeFileName"}, {"fileName", names[i]}}));
  }

  const auto downloaded = download_annotations(selections);
  ASSERT_TRUE(downloaded.resolved) << downloaded.answer;
  // download_annotations drops unsafe names before counting, so the total is 0 and no failure
  // event is sent for them.
  EXPECT_EQ(payloads(downloaded, kDownloadChannel),
            (std::vector<std::string>{R"({"status":"started","total":0})",
                                      R"({"status":"finished","succeeded":0,"failed":0,"skipped":0})"}));
  // The whole tree, including escape.jpg one level above the source, is unchanged after both
  // commands.
  EXPECT_EQ(snapshot(dir_.path()), before);
}

// ---- download_annotations

TEST_F(SelectionCommands, DownloadReportsFailuresFirstThenEachSidecar) {
  // P2's audio is in the skip list; its drawing exists and is listed nowhere, so it fails with
  // destinationFileExists. P7's comment target is a folder listed for overwrite.
  dir_.write("source/P2.annotation-audio.mp3", "old audio");
  dir_.write("source/P2.annotation-drawing.png", "old drawing");
  fs::create_directories(source() / "P7.comment.txt");
  seed_photo(fake_photo("p2", "P2.jpg", "AUDIO-2", "PNG-2"));
  seed_photo(fake_photo("p3", "P3.jpg"));
  seed_photo(fake_photo("p4", "P4.jpg", "AUDIO-4", "PNG-4"));
  seed_photo(fake_photo("p5", "P5.jpg", std::nullopt, "PNG-5"));
  // When any medium of a photo cannot be fetched, the whole photo fails as one event under the
  // photo name and its text is not written either, for example P3's comment.
  service_.script("GET", "/galleries/g1/photos/p3/annotation/audio", {ScriptedReply::text(404, "gone")});
  service_.script("GET", "/galleries/g1/photos/p5/annotation/drawing", {ScriptedReply::error_code(401, "x")});

  // P2's empty text writes no comment. P4's audio extension "a/b" produces no file and no event.
  // "../P6.jpg" is dropped silently. The total of 7 is two photo failures (P3, P5) plus five
  // sidecars.
  const auto run = download_annotations(
      json::array({selection("p1", "P1.jpg", annotation("ten chars!")),
                   selection("p2", "P2.jpg", annotation("", true, "mp3", true)),
                   selection("p3", "P3.jpg", annotation("lost with the audio", true, "m4a")),
                   selection("p4", "P4.jpg", annotation(std::nullopt, true, "a/b", true)),
                   selection("p5", "P5.jpg", annotation("x", false, std::nullopt, true)),
                   selection("p6", "../P6.jpg", annotation("x")), selection("p7", "P7.jpg", annotation("seven"))}),
      json::array({"P7.comment.txt"}), json::array({"P2.annotation-audio.mp3"}));

  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(run.answer, "null");
  // Fetch failures come first, then the sidecars in input order, with one index running across
  // both groups. Counts: 2 done (P1 comment, P4 drawing), 4 failed, 1 skipped.
  EXPECT_EQ(payloads(run, kDownloadChannel),
            (std::vector<std::string>{
                R"({"status":"started","total":7})",
                R"({"status":"fileFailed","fileName":"P3.jpg","index":1,"total":7,"error":{"code":"annotationsFetchFailed","detail":"HTTP 404 Not Found: gone"}})",
                R"({"status":"fileFailed","fileName":"P5.jpg","index":2,"total":7,"error":{"code":"unauthorized"}})",
                R"({"status":"fileDone","fileName":"P1.comment.txt","index":3,"total":7})",
                R"({"status":"fileSkipped","fileName":"P2.annotation-audio.mp3","index":4,"total":7})",
                R"({"status":"fileFailed","fileName":"P2.annotation-drawing.png","index":5,"total":7,"error":{"code":"destinationFileExists","fileName":"P2.annotation-drawing.png"}})",
                R"({"status":"fileDone","fileName":"P4.annotation-drawing.png","index":6,"total":7})",
                R"x({"status":"fileFailed","fileName":"P7.comment.txt","index":7,"total":7,"error":{"code":"copyFailed","fileName":"P7.comment.txt","detail":"Is a directory (os error 21)"}})x",
                R"({"status":"finished","succeeded":2,"failed":4,"skipped":1})",
            }));
  // Skipped and refused targets keep their old content, P4 has a drawing but no audio, and the P7
  // folder is untouched.
  EXPECT_EQ(snapshot(source()),
            (std::set<std::string>{"P1.comment.txt = ten chars!", "P2.annotation-audio.mp3 = old audio",
                                   "P2.annotation-drawing.png = old drawing", "P4.annotation-drawing.png = PNG-4",
                                   "P7.comment.txt/"}));
}

TEST_F(SelectionCommands, DownloadKeepsInputOrderWhilePhotosRunConcurrently) {
  json selections = json::array();
  // Photo i answers after 20 * (12 - i) ms, so p11 answers after 20 ms and p0 after 240 ms. Photos
  // 0, 3, 6 and 9 fail with a 500.
  for (int i = 0; i < 12; ++i) {
    const std::string id = "p" + std::to_string(i);
    seed_photo(fake_photo(id, id + ".jpg", std::nullopt, "PNG"));
    // Earlier photos answer later; every third one fails.
    ScriptedReply reply = i % 3 == 0 ? ScriptedReply::text(500, "down") : ScriptedReply::pass_through();
    reply.after(std::chrono::milliseconds(20 * (12 - i)));
    service_.script("GET", "/galleries/g1/photos/" + id + "/annotation/drawing", {reply});
    selections.push_back(selection(id, id + ".jpg", annotation(std::nullopt, false, std::nullopt, true)));
  }
  const auto run = download_annotations(selections);
  ASSERT_TRUE(run.resolved) << run.answer;
  std::vector<std::string> names;
  for (const auto& payload : payloads(run, kDownloadChannel)) {
    const json event = json::parse(payload);
    if (event.contains("fileName")) names.push_back(event["fileName"]);
  }
  // Despite the reversed arrival order, the failures come first in input order (p0, p3, p6, p9)
  // and then the eight drawings in input order.
  EXPECT_EQ(names, (std::vector<std::string>{"p0.jpg", "p3.jpg", "p6.jpg", "p9.jpg", "p1.annotation-drawing.png",
                                             "p2.annotation-drawing.png", "p4.annotation-drawing.png",
                                             "p5.annotation-drawing.png", "p7.annotation-drawing.png",
                                             "p8.annotation-drawing.png", "p10.annotation-drawing.png",
                                             "p11.annotation-drawing.png"}));
}

TEST_F(SelectionCommands, DownloadedMediaHoldNoDescriptorsUntilTheyAreWritten) {
  // 100 photos with audio and drawing each means 200 media files against a soft limit of 128
  // descriptors.
  constexpr int kPhotos = 100;
  json selections = json::array();
  for (int i = 0; i < kPhotos; ++i) {
    const std::string id = "p" + std::to_string(i);
    seed_photo(fake_photo(id, id + ".jpg", "AUDIO-" + id, "PNG-" + id));
    selections.push_back(selection(id, id + ".jpg", annotation(std::nullopt, true, "mp3", true)));
  }
  // The harness inherits a descriptor limit below the number of media files.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = 128;
  // Lowered in this process so that the harness child inherits it. No assertion sits between
  // lowering and restoring, so a failed ASSERT cannot return with the limit still lowered.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const auto run = download_annotations(selections);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  ASSERT_TRUE(run.resolved) << run.answer;
  // All 200 media are written, so the run never holds one open descriptor per downloaded file at
  // once.
  EXPECT_EQ(payloads(run, kDownloadChannel).back(), R"({"status":"finished","succeeded":200,"failed":0,"skipped":0})");
  EXPECT_EQ(read_file(source() / "p99.annotation-audio.mp3"), "AUDIO-p99");
  EXPECT_EQ(read_file(source() / "p99.annotation-drawing.png"), "PNG-p99");
}

// Sets an environment variable for the processes started while it lives.
class ScopedEnv {
 public:
  // The previous value is saved before overwriting so that the destructor can restore it, or unset
  // the variable if it was not set. `name` is stored as a pointer, so it must outlive the object;
  // callers pass string literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Copies are deleted so only one object ever restores a given variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Lowers the file-size limit that the processes started while it lives inherit. The signal
// that a write past the limit raises is left as it is: the harness must not die of it.
class LoweredFileSizeLimit {
 public:
  // Only the soft limit is lowered. ok_ ends up true only if both the read and the change
  // succeeded, and the destructor restores only then, so a failed setup never writes back an
  // uninitialised limit.
  explicit LoweredFileSizeLimit(rlim_t bytes) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~LoweredFileSizeLimit() {
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &saved_);
  }
  LoweredFileSizeLimit(const LoweredFileSizeLimit&) = delete;
  LoweredFileSizeLimit& operator=(const LoweredFileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// Test payloads are four times this size, 256 KiB, so any write of them in full runs past the
// limit.
constexpr rlim_t kLoweredFileSize = 64 * 1024;

TEST_F(SelectionCommands, AnExportCopyPastTheFileSizeLimitFailsAloneAndTheRunGoesOn) {
  dir_.write("source/BIG.jpg", std::string(4 * kLoweredFileSize, 'b'));
  dir_.write("source/small.jpg", "small");
  HarnessRun run;
  {
    const LoweredFileSizeLimit limit(kLoweredFileSize);
    ASSERT_TRUE(limit.ok());
    run = export_selected(json::array({selection("p1", "BIG.jpg"), selection("p2", "small.jpg")}), json::array(),
                          false);
  }
  // The exit status and stderr are shown on failure, because a harness killed by the size signal
  // would not resolve at all.
  ASSERT_TRUE(run.resolved) << "exit status " << run.exit_status << ": " << run.raw_stderr;
  // The oversized photo fails alone with the OS error as detail, and the small one after it is
  // still copied.
  EXPECT_EQ(payloads(run, kExportChannel),
            (std::vector<std::string>{
                R"({"status":"started","total":2})",
                R"x({"status":"fileFailed","fileName":"BIG.jpg","index":1,"total":2,"error":{"code":"copyFailed","fileName":"BIG.jpg","detail":"File too large (os error 27)"}})x",
                R"({"status":"fileDone","fileName":"small.jpg","index":2,"total":2})",
                R"({"status":"finished","succeeded":1,"failed":1,"skipped":0})",
            }));
  // No partial BIG.jpg is left in the output.
  EXPECT_EQ(snapshot(output()), (std::set<std::string>{"small.jpg = small"}));
}

TEST_F(SelectionCommands, AMediaFileThatCannotBeWrittenNamesTheTemporaryFolder) {
  const fs::path temp = dir_.path() / "tmp";
  fs::create_directories(temp);
  // TMPDIR points into the test tree, so the failure message can be matched against a known path.
  const ScopedEnv tmpdir("TMPDIR", temp.string());
  // The drawing is 256 KiB, over the lowered limit, so it cannot be written to the temporary
  // folder.
  seed_photo(fake_photo("p1", "P1.jpg", std::nullopt, std::string(4 * kLoweredFileSize, 'd')));
  HarnessRun run;
  {
    const LoweredFileSizeLimit limit(kLoweredFileSize);
    ASSERT_TRUE(limit.ok());
    run = download_annotations(
        json::array({selection("p1", "P1.jpg", annotation("kept back", false, std::nullopt, true))}));
  }
  ASSERT_TRUE(run.resolved) << "exit status " << run.exit_status << ": " << run.raw_stderr;
  // The error names the temporary folder and the OS reason, and it is reported as a fetch failure
  // of the photo.
  const json failure = {{"code", "annotationsFetchFailed"},
                        {"detail", "cannot write to the temporary folder " + temp.string() +
                                       ": File too large (os error 27)"}};
  EXPECT_EQ(payloads(run, kDownloadChannel),
            (std::vector<std::string>{
                R"({"status":"started","total":1})",
                R"({"status":"fileFailed","fileName":"P1.jpg","index":1,"total":1,"error":)" + failure.dump() + "}",
                R"({"status":"finished","succeeded":0,"failed":1,"skipped":0})",
            }));
  // The photo failed as a whole, so its "kept back" text was not written to the source either.
  EXPECT_EQ(snapshot(source()), std::set<std::string>{});
}

TEST_F(SelectionCommands, ATemporaryFolderThatCannotHoldMediaIsNamed) {
  const fs::path not_a_folder = dir_.write("tmp-file", "");
  struct Case {
    fs::path temp;
    std::string reason;
  };
  // One temporary folder is missing and the other is a file, so each fails with a different OS
  // reason.
  const Case cases[] = {
      {dir_.path() / "missing", "No such file or directory (os error 2)"},
      {not_a_folder, "Not a directory (os error 20)"},
  };
  seed_photo(fake_photo("p1", "P1.jpg", "VOICE", "PNG"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temp);
    const ScopedEnv tmpdir("TMPDIR", c.temp.string());
    const auto run = download_annotations(
        json::array({selection("p1", "P1.jpg", annotation("kept back", true, "m4a", true)),
                     selection("p2", "P2.jpg", annotation("text only"))}));
    ASSERT_TRUE(run.resolved) << run.answer;
    const json failure = {
        {"code", "annotationsFetchFailed"},
        {"detail", "cannot write to the temporary folder " + c.temp.string() + ": " + c.reason}};
    EXPECT_EQ(payloads(run, kDownloadChannel),
              (std::vector<std::string>{
                  R"({"status":"started","total":2})",
                  R"({"status":"fileFailed","fileName":"P1.jpg","index":1,"total":2,"error":)" + failure.dump() + "}",
                  R"({"status":"fileDone","fileName":"P2.comment.txt","index":2,"total":2})",
                  R"({"status":"finished","succeeded":1,"failed":1,"skipped":0})",
              }));
    // P2 needs no media, so its comment is written even though the temporary folder is unusable.
    EXPECT_EQ(snapshot(source()), std::set<std::string>{"P2.comment.txt = text only"});
    // Removed so that the next case does not meet an existing P2.comment.txt, which is not listed
    // for overwrite and would fail.
    fs::remove(source() / "P2.comment.txt");
  }
}

// The files below `root` whose content is `content`.
std::vector<fs::path> files_holding(const fs::path& root, std::string_view content) {
  std::vector<fs::path> found;
  std::error_code error;
  // The error_code overloads make a missing root or an entry that vanishes mid-walk end the loop
  // instead of throwing, since the spawned run may be writing or removing files under `root`
  // meanwhile.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file() && read_file(it->path()) == content) found.push_back(it->path());
  }
  return found;
}

TEST_F(SelectionCommands, MediaOfAKilledRunAreRemovedByTheNextRunButNotThoseOfALiveOne) {
  const fs::path temp = dir_.path() / "tmp";
  fs::create_directories(temp);
  const ScopedEnv tmpdir("TMPDIR", temp.string());
  // Another run, alive: its lock is held.
  dir_.write("tmp/quillmere-media-live01/media-aaaaaa", "LIVE VOICE NOTE");
  const fs::path live_lock = dir_.write("tmp/quillmere-media-live01/lock");
  const int held = ::open(live_lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // A download killed once its recording has arrived, while its drawing is still on the way.
  seed_photo(fake_photo("p1", "A.jpg", "KILLED VOICE NOTE", "PNG"));
  seed_photo(fake_photo("p2", "B.jpg", std::nullopt, "PNG-B"));
  ScriptedReply slow = ScriptedReply::pass_through();
  // The drawing reply is held for two minutes, so the child stays alive after its audio is written
  // and is killed mid-run.
  slow.after(std::chrono::minutes(2));
  service_.script("GET", "/galleries/g1/photos/p1/annotation/drawing", {slow});
  json args = access();
  args["sourceFolder"] = source().string();
  args["selections"] = json::array({selection("p1", "A.jpg", annotation(std::nullopt, true, "m4a", true))});
  args["overwriteFileNames"] = json::array();
  args["skipFileNames"] = json::array();
  const std::string args_text = args.dump();
  // The invoke binary is spawned directly, not through testing::invoke, because the test needs its
  // pid to kill it before it finishes.
  const std::string binary = std::string(QUILLMERE_BUILD_DIR) + "/quillmere-invoke";
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("download_annotations"),
                          const_cast<char*>(args_text.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes to /dev/null, so its progress output does not mix into the test's.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 5 ms for up to 60 s until the killed run's recording appears somewhere under the
  // temporary folder.
  while (files_holding(temp, "KILLED VOICE NOTE").empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  const auto left = files_holding(temp, "KILLED VOICE NOTE");
  ASSERT_EQ(left.size(), 1U) << "the killed run never wrote its recording";
  // Both runs started before the next one.
  for (const fs::path& lock : {left[0].parent_path() / "lock", live_lock}) {
    // Both lock files are backdated five minutes, so neither can count as newer than the run
    // started below.
    fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }

  const auto run = download_annotations(
      json::array({selection("p2", "B.jpg", annotation(std::nullopt, false, std::nullopt, true))}));
  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(read_file(source() / "B.annotation-drawing.png"), "PNG-B");
  // The killed run's folder is gone, and so is the new run's own media folder. The live folder
  // stays, with its lock and media intact, because its lock is still held.
  EXPECT_EQ(snapshot(temp), (std::set<std::string>{"quillmere-media-live01/", "quillmere-media-live01/lock = ",
                                                   "quillmere-media-live01/media-aaaaaa = LIVE VOICE NOTE"}));
  ::close(held);
}

TEST_F(SelectionCommands, DownloadOverwriteThroughLinksLeavesThePhotoIntact) {
  dir_.write("source/IMG.jpg", "THE ORIGINAL PHOTO");
  // The comment name is a relative symlink to the photo, and the drawing name is a hard link to
  // it; both are listed for overwrite.
  fs::create_symlink("IMG.jpg", source() / "IMG.comment.txt");
  fs::create_hard_link(source() / "IMG.jpg", source() / "IMG.annotation-drawing.png");
  seed_photo(fake_photo("p1", "IMG.jpg", std::nullopt, "PNG"));

  const auto run = download_annotations(json::array({selection("p1", "IMG.jpg", annotation("note", false,
                                                                                             std::nullopt, true))}),
                                        json::array({"IMG.comment.txt", "IMG.annotation-drawing.png"}));
  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(payloads(run, kDownloadChannel).back(), R"({"status":"finished","succeeded":2,"failed":0,"skipped":0})");
  // The photo keeps its content and both names become plain files, so the download replaces the
  // entries rather than writing through them.
  EXPECT_EQ(snapshot(source()), (std::set<std::string>{"IMG.jpg = THE ORIGINAL PHOTO", "IMG.comment.txt = note",
                                                       "IMG.annotation-drawing.png = PNG"}));
}

TEST_F(SelectionCommands, MediaRequestsFollowTheAnnotationFlags) {
  seed_photo(fake_photo("p1", "A.jpg", "AUDIO", "PNG"));
  seed_photo(fake_photo("a/b", "B.jpg", std::nullopt, "PNG-B"));
  // The first selection has hasAudio but no extension, and the second has an extension but no
  // hasAudio; neither leads to a request. The third has an id with a slash in it.
  const auto run = download_annotations(json::array({selection("p1", "A.jpg", annotation(std::nullopt, true)),
                                                     selection("p1", "A.jpg", annotation(std::nullopt, false, "m4a")),
                                                     selection("a/b", "B.jpg", annotation(std::nullopt, false,
                                                                                          std::nullopt, true))}));
  ASSERT_TRUE(run.resolved) << run.answer;
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1U);
  // The slash in the id is percent-encoded as %2F, so it stays a single path segment.
  EXPECT_EQ(requests[0].target, "/galleries/g1/photos/a%2Fb/annotation/drawing");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer test-key");
  // Neither p1 selection has text or a fetchable medium, so the only file written is B's drawing.
  EXPECT_EQ(snapshot(source()), std::set<std::string>{"B.annotation-drawing.png = PNG-B"});
}

TEST_F(SelectionCommands, UnusableRequestsFailBeforeAnythingIsSent) {
  json bad_key = access();
  // A newline in the key cannot go into a header, so the request fails while being built and
  // nothing reaches the service.
  bad_key["apiKey"] = "test-key\n";
  EXPECT_EQ(testing::invoke("fetch_selections", bad_key.dump()).answer,
            R"({"code":"selectionsFetchFailed","detail":"builder error"})");
  json bad_gallery = access();
  // A ".." gallery id is likewise refused while building the request.
  bad_gallery["galleryId"] = "..";
  EXPECT_EQ(testing::invoke("fetch_annotated_photos", bad_gallery.dump()).answer,
            R"({"code":"annotationsFetchFailed","detail":"builder error"})");
  EXPECT_EQ(service_.request_count(), 0U);
}

TEST_F(SelectionCommands, MissingSourceFolderIsRefusedAfterTheMediaDownloadWithoutEvents) {
  seed_photo(fake_photo("p1", "A.jpg", std::nullopt, "PNG"));
  const std::string missing = (dir_.path() / "missing").string();
  const json selections =
      json::array({selection("p1", "A.jpg", annotation(std::nullopt, false, std::nullopt, true))});
  json export_args = access();
  // The same missing source is given to both commands; both answer not_a_directory with the path
  // exactly as passed.
  export_args.update(json{{"sourceFolder", missing},
                          {"outputFolder", output().string()},
                          {"selections", selections},
                          {"additionalExtensions", json::array()},
                          {"includeAnnotations", true},
                          {"overwriteFileNames", json::array()},
                          {"skipFileNames", json::array()}});
  const HarnessRun runs[] = {testing::invoke("export_selected", export_args.dump()),
                             download_annotations(selections, json::array(), json::array(), missing)};
  for (const HarnessRun& run : runs) {
    EXPECT_FALSE(run.resolved);
    EXPECT_EQ(run.answer, not_a_directory(missing));
    EXPECT_TRUE(run.events.empty());
  }
  EXPECT_EQ(service_.request_count(), 2U);  // each command fetched the drawing first
  // Neither the missing source nor the output folder is created by the failed runs.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(output()));
}

// ---- prechecks

TEST_F(SelectionCommands, ExportPrecheckListsExistingTargetsInOrder) {
  dir_.write("source/IMG_0001.jpg", "1");
  dir_.write("source/IMG_0001.CR2", "raw");
  dir_.write("source/IMG_0002.jpg", "2");
  dir_.write("output/IMG_0001.jpg", "old");
  dir_.write("output/IMG_0001.CR2", "old");
  dir_.write("output/IMG_0001.comment.txt", "old");
  fs::create_directories(output() / "IMG_0002.jpg");
  // Selections cover an existing photo with an existing companion and comment, a folder standing
  // in for IMG_0002.jpg, a photo with no existing targets, an unsafe subfolder name and a repeat
  // of p1 whose name ends in a slash.
  const json selections = json::array({selection("p1", "IMG_0001.jpg", annotation("ok")),
                                       selection("p2", "IMG_0002.jpg"), selection("p3", "IMG_0003.jpg"),
                                       selection("p4", "sub/IMG_0001.jpg", annotation("ok")),
                                       selection("p1", "IMG_0001.jpg/", annotation("ok"))});
  const auto precheck = [&](bool include_annotations, const fs::path& output_folder) {
    // The precheck needs no connection keys; it only reads the two folders.
    json args{{"sourceFolder", source().string()},
              {"outputFolder", output_folder.string()},
              {"selections", selections},
              {"additionalExtensions", json::array({"cr2"})},
              {"includeAnnotations", include_annotations}};
    return testing::invoke("precheck_export_conflicts", args.dump());
  };

  // Names appear in selection order, repeats included. The trailing-slash entry is listed as given
  // and its companion and comment are derived from it. IMG_0002.jpg is listed because a folder
  // occupies that name, IMG_0003 has nothing existing, and the sub/ name is left out.
  EXPECT_EQ(precheck(true, output()).answer,
            R"(["IMG_0001.jpg","IMG_0001.CR2","IMG_0001.comment.txt","IMG_0002.jpg",)"
            R"("IMG_0001.jpg/","IMG_0001.CR2","IMG_0001.comment.txt"])");
  // Without annotations the comment names drop out, while photos and companions stay.
  EXPECT_EQ(precheck(false, output()).answer, R"(["IMG_0001.jpg","IMG_0001.CR2","IMG_0002.jpg","IMG_0001.jpg/","IMG_0001.CR2"])");
  // A missing output folder has no conflicts and is not created by the check.
  EXPECT_EQ(precheck(true, dir_.path() / "nowhere").answer, "[]");
  EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));

  json bad{{"sourceFolder", (source() / "IMG_0001.jpg").string()}, {"outputFolder", output().string()},
           {"selections", selections}, {"additionalExtensions", json::array()}, {"includeAnnotations", true}};
  const auto refused = testing::invoke("precheck_export_conflicts", bad.dump());
  EXPECT_FALSE(refused.resolved);
  // A source that is a file is refused the same way as for the export itself.
  EXPECT_EQ(refused.answer, not_a_directory((source() / "IMG_0001.jpg").string()));
}

TEST_F(SelectionCommands, AnnotationPrecheckListsExistingSidecars) {
  dir_.write("source/IMG_0001.annotation-drawing.png", "old");
  dir_.write("source/IMG_0001.comment.txt", "old");
  const auto precheck = [&](json selections) {
    json args{{"sourceFolder", source().string()}, {"selections", std::move(selections)}};
    return testing::invoke("precheck_annotation_conflicts", args.dump());
  };
  // Text and a drawing are both flagged and both files exist, so both are listed, comment first.
  EXPECT_EQ(precheck(json::array({selection("p", "IMG_0001.jpg", annotation("t", false, std::nullopt, true))})).answer,
            R"(["IMG_0001.comment.txt","IMG_0001.annotation-drawing.png"])");
  // An annotation with nothing to write has nothing to conflict with.
  EXPECT_EQ(precheck(json::array({selection("p", "IMG_0001.jpg", annotation(std::nullopt))})).answer, "[]");
  // An unsafe name is left out rather than reported.
  EXPECT_EQ(precheck(json::array({selection("p", "x/IMG_0001.jpg", annotation("t"))})).answer, "[]");
}

// Every file a job places is named by its precheck once it exists, so the user is asked
// about each of them and a second run never meets an unanswered existing target.
TEST_F(SelectionCommands, PrechecksNameExactlyWhatTheJobsPlace) {
  dir_.write("source/IMG_0001.jpg", "photo 1");
  dir_.write("source/IMG_0001.CR2", "raw 1");
  dir_.write("source/IMG_0002.jpg", "photo 2");
  seed_photo(fake_photo("p1", "IMG_0001.jpg", "AUDIO-1", "PNG-1"));
  seed_photo(fake_photo("p2", "IMG_0002.jpg", "AUDIO-2", "PNG-2"));
  // The audio extension "M4A" keeps its case in the file name. The whitespace-only text " " still
  // counts as text, while the audio extension "a:b" produces no file.
  const json selections = json::array({selection("p1", "IMG_0001.jpg", annotation("note", true, "M4A", true)),
                                       selection("p2", "IMG_0002.jpg", annotation(" ", true, "a:b", true))});
  // The file names of the run's events whose status is one of `statuses`, in order.
  const auto names_with = [](const HarnessRun& run, std::initializer_list<std::string_view> statuses) {
    EXPECT_TRUE(run.resolved) << run.answer;
    std::vector<std::string> names;
    for (const auto& event : run.events) {
      const json payload = json::parse(event.payload);
      if (std::ranges::find(statuses, payload["status"].get<std::string>()) != statuses.end()) {
        names.push_back(payload["fileName"].get<std::string>());
      }
    }
    return names;
  };
  // Runs a precheck and returns its answer as a list of names; a refused precheck is reported but
  // would then fail to parse as a list.
  const auto listed = [](std::string_view command, const json& args) {
    const HarnessRun run = testing::invoke(std::string(command), args.dump());
    EXPECT_TRUE(run.resolved) << run.answer;
    return json::parse(run.answer).get<std::vector<std::string>>();
  };

  const HarnessRun downloaded = download_annotations(selections);
  const auto annotation_conflicts =
      listed("precheck_annotation_conflicts", json{{"sourceFolder", source().string()}, {"selections", selections}});
  // Five names: three for IMG_0001 (comment, audio, drawing) and two for IMG_0002 (comment,
  // drawing), in the same order the download placed them.
  EXPECT_EQ(annotation_conflicts,
            (std::vector<std::string>{"IMG_0001.comment.txt", "IMG_0001.annotation-audio.M4A",
                                      "IMG_0001.annotation-drawing.png", "IMG_0002.comment.txt",
                                      "IMG_0002.annotation-drawing.png"}));
  EXPECT_EQ(names_with(downloaded, {"fileDone"}), annotation_conflicts);
  // Second run with every conflict skipped: each listed name is skipped and nothing fails, so the
  // list covers every existing target.
  const HarnessRun skipped = download_annotations(selections, json::array(), json(annotation_conflicts));
  EXPECT_EQ(names_with(skipped, {"fileSkipped"}), annotation_conflicts);
  EXPECT_EQ(names_with(skipped, {"fileFailed"}), std::vector<std::string>{});

  const HarnessRun exported = export_selected(selections, json::array({"cr2"}));
  const auto export_conflicts = listed("precheck_export_conflicts",
                                       json{{"sourceFolder", source().string()},
                                            {"outputFolder", output().string()},
                                            {"selections", selections},
                                            {"additionalExtensions", json::array({"cr2"})},
                                            {"includeAnnotations", true}});
  // Eight names: IMG_0001's photo, CR2, comment, audio and drawing plus IMG_0002's photo, comment
  // and drawing.
  EXPECT_EQ(export_conflicts.size(), 8U);
  EXPECT_EQ(names_with(exported, {"fileDone", "sidecarDone"}), export_conflicts);
  // Overwriting exactly the listed names lets every placement succeed again, so nothing placed by
  // the first run was missing from the list.
  const HarnessRun overwritten = export_selected(selections, json::array({"cr2"}), true, json(export_conflicts));
  EXPECT_EQ(names_with(overwritten, {"fileDone", "sidecarDone"}), export_conflicts);
  EXPECT_EQ(names_with(overwritten, {"fileFailed", "sidecarFailed"}), std::vector<std::string>{});
}

TEST_F(SelectionCommands, ADanglingLinkIsAnExistingNameThatSkipLeavesAlone) {
  // The link points at a path that does not exist, so fs::exists on the comment name is false
  // while the name is still taken.
  fs::create_symlink(dir_.path() / "nowhere", source() / "IMG_0001.comment.txt");
  json selections = json::array({selection("p", "IMG_0001.jpg", annotation("new comment"))});
  json args{{"sourceFolder", source().string()}, {"selections", selections}};
  // The dangling link is still named as a conflict.
  EXPECT_EQ(testing::invoke("precheck_annotation_conflicts", args.dump()).answer, R"(["IMG_0001.comment.txt"])");

  const HarnessRun run = download_annotations(selections, json::array(), json::array({"IMG_0001.comment.txt"}));
  EXPECT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(payloads(run, kDownloadChannel)[1],
            R"({"status":"fileSkipped","fileName":"IMG_0001.comment.txt","index":1,"total":1})");
  // Skipping leaves the link unchanged, and its target is not created by writing through it.
  EXPECT_EQ(fs::read_symlink(source() / "IMG_0001.comment.txt"), dir_.path() / "nowhere");
  EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
}

TEST_F(SelectionCommands, ArgumentsAreReadInOrderAndTheFirstBadOneRejects) {
  struct Case {
    const char* command;
    json args;
    std::string message;
  };
  // In each case the first missing or wrongly typed key in reading order is named: galleryId
  // before apiKey, includeAnnotations given as a string, skipFileNames after overwriteFileNames
  // was present, and sourceFolder even though selections is present.
  const Case cases[] = {
      {"fetch_selections", json{{"serverUrl", "x"}, {"apiKey", "k"}},
       "invalid args `galleryId` for command `fetch_selections`: command fetch_selections missing required key galleryId"},
      {"export_selected",
       json{{"serverUrl", "x"}, {"galleryId", "g"}, {"apiKey", "k"}, {"sourceFolder", "s"}, {"outputFolder", "o"},
            {"selections", json::array()}, {"additionalExtensions", json::array()}, {"includeAnnotations", "yes"}},
       "invalid args `includeAnnotations` for command `export_selected`: invalid type: string \"yes\", expected a boolean"},
      {"download_annotations",
       json{{"serverUrl", "x"}, {"galleryId", "g"}, {"apiKey", "k"}, {"sourceFolder", "s"},
            {"selections", json::array()}, {"overwriteFileNames", json::array()}},
       "invalid args `skipFileNames` for command `download_annotations`: command download_annotations missing required key skipFileNames"},
      {"precheck_annotation_conflicts", json{{"selections", json::array()}},
       "invalid args `sourceFolder` for command `precheck_annotation_conflicts`: command precheck_annotation_conflicts missing required key sourceFolder"},
  };
  for (const Case& c : cases) {
    const auto run = testing::invoke(c.command, c.args.dump());
    EXPECT_FALSE(run.resolved);
    // The harness answer is the message as a JSON string, so it is compared against the dumped
    // form.
    EXPECT_EQ(run.answer, json(c.message).dump());
    EXPECT_TRUE(run.events.empty());
  }
  // Rejected arguments send no request and no events.
  EXPECT_EQ(service_.request_count(), 0U);
}

}  // namespace
}  // namespace quillmere
