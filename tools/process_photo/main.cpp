// quillmere-process-photo PHOTO PRESET_JSON PHOTO_OUT THUMBNAIL_OUT [--threads N] [--seed N]
//                         [--stages] [--fit-only] [--estimate]
//
// Runs the per-photo publish pipeline on one file with a watermark preset given as the JSON
// of the `preset` argument, and writes the photo and thumbnail JPEGs. On failure it prints the
// AppError JSON on standard output and exits with status 1; bad usage or an unreadable preset
// exit with status 2. --seed fixes the random placement; --threads caps the threads used.
// For benchmarks: --stages prints the stage times in milliseconds on standard error;
// --fit-only writes the decoded, fitted, upright photo as JPEG (no mark, no thumbnail);
// --estimate prints the bytes the photo's processing is estimated to hold at once, from the
// headers of the photo and the logo, and writes nothing.
#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <expected>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/memory_reuse.hpp"
#include "core/os_error.hpp"
#include "core/os_path.hpp"
#include "core/records/watermark_preset.hpp"
#include "core/worker_pool.hpp"
#include "core/unique_fd.hpp"
#include "core/write_all.hpp"
#include "face/face_placer.hpp"
#include "imaging/photo_pipeline.hpp"

namespace {

int usage() {
  std::cerr << "usage: quillmere-process-photo PHOTO PRESET_JSON PHOTO_OUT THUMBNAIL_OUT [--threads N] [--seed N]"
               " [--stages] [--fit-only] [--estimate]\n"
               "PRESET_JSON is the watermark preset of a publish, for example:\n"
               "  '{\"content\":{\"kind\":\"text\",\"text\":\"Studio\"},\"position\":\"bottomRight\",\"opacity\":0.5,"
               "\"scale\":0.2,\"margin\":0.03,\"maxDimension\":2048}'\n"
               "  (content may also be {\"kind\":\"logo\",\"path\":\"/path/to/logo.png\"}; position one of topLeft,\n"
               "  topRight, bottomLeft, bottomRight, center, auto, random)\n";
  return 2;
}

template <typename T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Writes the whole file; the failure is "{path}: {reason}".
std::expected<void, std::string> write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const auto os = quillmere::os_path(path);
  if (!os) return std::unexpected(path + ": " + os.error());
  quillmere::UniqueFd file(::open(os->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) return std::unexpected(path + ": " + quillmere::os_error_text(errno));
  if (auto written = quillmere::write_all(file.get(), std::as_bytes(std::span(bytes))); !written) {
    return std::unexpected(path + ": " + quillmere::os_error_text(written.error() != 0 ? written.error() : EIO));
  }
  if (const int error = file.close(); error != 0) return std::unexpected(path + ": " + quillmere::os_error_text(error));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::reuse_freed_memory();  // as the app: the peaks measured here are the app's
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<std::string> positional;
  quillmere::imaging::PipelineOptions options;
  quillmere::imaging::StageTimes times;
  bool fit_only = false;
  bool estimate = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--stages") {
      options.times = &times;
    } else if (args[i] == "--fit-only") {
      fit_only = true;
    } else if (args[i] == "--estimate") {
      estimate = true;
    } else if (args[i] == "--threads" || args[i] == "--seed") {
      if (i + 1 >= args.size()) return usage();
      const auto value = parse_number<std::uint64_t>(args[i + 1]);
      if (!value) return usage();
      if (args[i] == "--threads") {
        options.threads.count = static_cast<unsigned>(*value);
      } else {
        quillmere::imaging::seed_thread_random(*value);
      }
      ++i;
    } else {
      positional.emplace_back(args[i]);
    }
  }
  if (positional.size() != 4) return usage();

  const nlohmann::json preset_json = nlohmann::json::parse(positional[1], nullptr, false);
  if (preset_json.is_discarded()) {
    std::cerr << "preset: not valid JSON\n";
    return 2;
  }
  const auto preset = quillmere::read_watermark_preset(preset_json);
  if (!preset) {
    std::cerr << "preset: " << preset.error() << '\n';
    return 2;
  }

  // Position auto avoids faces, with the detector a publish would build.
  std::unique_ptr<quillmere::imaging::AutoPlacer> placer;
  if (preset->position == quillmere::WatermarkPosition::Auto) placer = quillmere::face::make_face_placer();
  if (estimate) {
    const auto bytes = quillmere::imaging::estimated_peak_bytes(positional[0], *preset, placer.get(), options);
    if (!bytes) {
      std::cout << quillmere::app_error_to_value(bytes.error()) << '\n';
      return 1;
    }
    std::cout << *bytes << '\n';
    return 0;
  }
  // One pool for the run's parallel loops, as a publish has.
  quillmere::WorkerPool pool(options.threads.resolve() - 1);
  options.threads.pool = &pool;
  const auto print_times = [&] {
    if (options.times == nullptr) return;
    std::fprintf(stderr, "stages ms: decode %.1f fit %.1f orient %.1f mark %.1f encode %.1f thumbnail %.1f\n",
                 times.decode, times.fit, times.orient, times.mark, times.encode, times.thumbnail);
  };
  if (fit_only) {
    const auto fitted = quillmere::imaging::upright_fitted_photo(positional[0], preset->max_dimension, options);
    if (!fitted) {
      std::cout << quillmere::app_error_to_value(fitted.error()) << '\n';
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto jpeg = quillmere::imaging::encode_jpeg(quillmere::imaging::to_rgba8(*fitted), positional[0]);
    times.encode = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!jpeg) {
      std::cout << quillmere::app_error_to_value(jpeg.error()) << '\n';
      return 1;
    }
    print_times();
    return write_file(positional[2], *jpeg) ? 0 : 2;
  }
  const auto processed = quillmere::imaging::process_photo(positional[0], *preset, placer.get(), options);
  print_times();
  if (!processed) {
    std::cout << quillmere::app_error_to_value(processed.error()) << '\n';
    return 1;
  }
  auto written = write_file(positional[2], processed->photo);
  if (written) written = write_file(positional[3], processed->thumbnail);
  if (!written) {
    std::cerr << "cannot write " << written.error() << '\n';
    return 2;
  }
  return 0;
}
