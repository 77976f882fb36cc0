// quillmere-process-photo PHOTO PRESET_JSON PHOTO_OUT THUMBNAIL_OUT [--threads N] [--seed N]
//                         [--stages] [--fit-only]
//
// Runs the per-photo publish pipeline on one file with a watermark preset given as the JSON
// of the `preset` argument, and writes the photo and thumbnail JPEGs. On failure it prints the
// AppError JSON on standard output and exits with status 1; bad usage or an unreadable preset
// exit with status 2. --seed fixes the random placement; --threads caps the threads used.
// For benchmarks: --stages prints the stage times in milliseconds on standard error;
// --fit-only writes the decoded, fitted, upright photo as JPEG (no mark, no thumbnail).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/watermark_preset.hpp"
#include "face/face_placer.hpp"
#include "imaging/photo_pipeline.hpp"

namespace {

int usage() {
  std::cerr << "usage: quillmere-process-photo PHOTO PRESET_JSON PHOTO_OUT THUMBNAIL_OUT [--threads N] [--seed N]"
               " [--stages] [--fit-only]\n";
  return 2;
}

template <typename T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<std::string> positional;
  quillmere::imaging::PipelineOptions options;
  quillmere::imaging::StageTimes times;
  bool fit_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--stages") {
      options.times = &times;
    } else if (args[i] == "--fit-only") {
      fit_only = true;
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
  if (!write_file(positional[2], processed->photo) || !write_file(positional[3], processed->thumbnail)) {
    std::cerr << "cannot write the output files\n";
    return 2;
  }
  return 0;
}
