// Runs the face detector on one image and prints one JSON object per detection, in output order.
// A .pgm file is used as its exact grey pixels; any other image is decoded like a photo (decoder
// by extension, turned upright) and converted to BT.601 luma.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_writer.hpp"
#include "core/memory_reuse.hpp"
#include "core/worker_pool.hpp"
#include "face/face_service.hpp"
#include "face/pgm.hpp"
#include "imaging/decode.hpp"
#include "imaging/image.hpp"
#include "imaging/orientation.hpp"

namespace {

// Printed for any argument that no branch accepts, and when no image path is given.
constexpr const char* kUsage =
    "usage: quillmere-face-detect IMAGE [--min-face N] [--threshold T] [--threads N] [--repeat N]\n"
    "  --threads N  worker threads, counting the caller (default 0: one per core)\n"
    "  --repeat N   run the detection N times and report the fastest and median time on stderr\n";

// Succeeds only when the whole text is consumed: "12x" and "" both fail, and value may already be
// partly written when it fails.
template <typename T>
bool parse_number(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Compares the last four characters case-insensitively, so "FACE.PGM" counts; paths shorter than
// four characters never do.
bool has_pgm_extension(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".pgm";
}

// The error from read_pgm is passed through as it is, while decoder errors get the path as a
// prefix. Orientation is applied before the luma conversion so that the width and height match the
// upright pixels.
std::expected<quillmere::face::GreyPicture, std::string> load_grey(const std::string& path) {
  using namespace quillmere;
  if (has_pgm_extension(path)) return face::read_pgm(path);
  auto decoded = imaging::decode_image_file(path);
  if (!decoded) return std::unexpected(path + ": " + decoded.error());
  const imaging::Image upright = imaging::apply_orientation(std::move(decoded->image), decoded->orientation);
  return face::GreyPicture{static_cast<int>(upright.width()), static_cast<int>(upright.height()),
                           imaging::to_luma8(upright)};
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::reuse_freed_memory();  // as the app: the peaks measured here are the app's
  using namespace quillmere;
  std::string image_path;
  face::DetectorSettings settings;
  std::size_t threads = 0;
  std::size_t repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A flag given as the last argument has no value, so it skips its own branch and ends at the
    // usage text, since it starts with "--".
    const bool has_value = i + 1 < argc;
    if (arg == "--min-face" && has_value) {
      if (!parse_number(argv[++i], settings.min_face) || settings.min_face < 20) {
        std::fputs("--min-face takes an integer of at least 20\n", stderr);
        return 2;
      }
    } else if (arg == "--threshold" && has_value) {
      // Written as a negated comparison so that NaN, which from_chars accepts, is rejected too.
      if (!parse_number(argv[++i], settings.threshold) || !(settings.threshold >= 0.0F)) {
        std::fputs("--threshold takes a number of at least 0\n", stderr);
        return 2;
      }
    } else if (arg == "--threads" && has_value) {
      // Zero is passed on to build_face_detector, and the count actually used is read back from
      // detector.threads().
      if (!parse_number(argv[++i], threads)) {
        std::fputs("--threads takes a count (0: all cores)\n", stderr);
        return 2;
      }
    } else if (arg == "--repeat" && has_value) {
      if (!parse_number(argv[++i], repeat) || repeat == 0) {
        std::fputs("--repeat takes a positive count\n", stderr);
        return 2;
      }
    } else if (image_path.empty() && !arg.starts_with("--")) {
      image_path = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (image_path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  auto picture = load_grey(image_path);
  if (!picture) {
    std::fprintf(stderr, "%s\n", picture.error().c_str());
    return 1;
  }
  face::FaceDetector detector = face::build_face_detector(settings, threads);
  WorkerPool pool(static_cast<unsigned>(detector.threads()) - 1);  // the caller is the detector's first thread
  const face::GreyImage image{picture->pixels, picture->width, picture->height};
  std::vector<face::Detection> detections;
  std::vector<double> times_ms;
  // Every run overwrites detections, so only the last run's results are printed, while each run
  // adds its time.
  for (std::size_t run = 0; run < repeat; ++run) {
    const auto start = std::chrono::steady_clock::now();
    detections = detector.detect(image, Threads{static_cast<unsigned>(detector.threads()), &pool});
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    times_ms.push_back(took.count());
  }
  if (repeat > 1) {
    std::sort(times_ms.begin(), times_ms.end());
    // With an even number of runs the median is the upper of the two middle times: four sorted
    // runs give index 2.
    std::fprintf(stderr, "detect %dx%d: min %.1f ms, median %.1f ms over %zu calls, %zu threads\n", image.width,
                 image.height, times_ms.front(), times_ms[times_ms.size() / 2], repeat, detector.threads());
  }
  // One line per detection in the detector's order; an image with no faces prints nothing and
  // still exits 0.
  for (const face::Detection& d : detections) {
    JsonWriter json;
    json.begin_object()
        .key("x").number(std::int64_t{d.x})
        .key("y").number(std::int64_t{d.y})
        .key("width").number(std::int64_t{d.width})
        .key("height").number(std::int64_t{d.height})
        .key("score").number(d.score)
        .end_object();
    std::printf("%s\n", json.text().c_str());
  }
  return 0;
}
