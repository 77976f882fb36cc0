// quillmere-process-photo PHOTO PRESET_JSON PHOTO_OUT THUMBNAIL_OUT [--threads N] [--seed N]
//
// Runs the per-photo publish pipeline on one file with a watermark preset given as the JSON
// of the `preset` argument, and writes the photo and thumbnail JPEGs. On failure it prints the
// AppError JSON on standard output and exits with status 1; bad usage or an unreadable preset
// exit with status 2. --seed fixes the random placement; --threads caps the threads used.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <expected>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/os_error.hpp"
#include "core/os_path.hpp"
#include "core/records/watermark_preset.hpp"
#include "core/unique_fd.hpp"
#include "face/face_placer.hpp"
#include "imaging/photo_pipeline.hpp"

namespace {

int usage() {
  std::cerr << "usage: quillmere-process-photo PHOTO PRESET_JSON PHOTO_OUT THUMBNAIL_OUT [--threads N] [--seed N]\n"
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
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(path + ": " + quillmere::os_error_text(errno));
    done += static_cast<std::size_t>(n);
  }
  if (const int error = file.close(); error != 0) return std::unexpected(path + ": " + quillmere::os_error_text(error));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<std::string> positional;
  quillmere::imaging::PipelineOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--threads" || args[i] == "--seed") {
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
  const auto processed = quillmere::imaging::process_photo(positional[0], *preset, placer.get(), options);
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
