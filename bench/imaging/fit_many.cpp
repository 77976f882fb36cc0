// quillmere-bench-fit OUT_DIR PHOTO...
//
// Fits every photo within 2048 px in one process, as a publish does (decode with DCT reduction,
// Lanczos3 fit, orient, quality-90 4:2:0 JPEG), and writes OUT_DIR/<photo file name>. Prints
// "<photo file name> <ms>" for each photo: the time from opening the photo to the written JPEG,
// so that process start-up is left out.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/app_error.hpp"
#include "core/memory_reuse.hpp"
#include "core/parallel_for.hpp"
#include "core/worker_pool.hpp"
#include "imaging/photo_pipeline.hpp"

namespace {

constexpr std::uint32_t kFitLimit = 2048;

bool fit_one(const std::string& photo, const std::filesystem::path& out,
             const quillmere::imaging::PipelineOptions& options) {
  const auto fitted = quillmere::imaging::upright_fitted_photo(photo, kFitLimit, options);
  if (!fitted) {
    std::cerr << photo << ": " << quillmere::app_error_to_value(fitted.error()) << '\n';
    return false;
  }
  const auto jpeg = quillmere::imaging::encode_jpeg(quillmere::imaging::to_rgba8(*fitted), photo);
  if (!jpeg) {
    std::cerr << photo << ": " << quillmere::app_error_to_value(jpeg.error()) << '\n';
    return false;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  file.close();
  if (!file) {
    std::cerr << out.string() << ": cannot write\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::reuse_freed_memory();  // as the app: the peaks measured here are the app's
  if (argc < 3) {
    std::cerr << "usage: quillmere-bench-fit OUT_DIR PHOTO...\n";
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  // One pool for every photo, as a publish has.
  quillmere::imaging::PipelineOptions options;
  quillmere::WorkerPool pool(options.threads.resolve() - 1);
  options.threads.pool = &pool;
  for (int i = 2; i < argc; ++i) {
    const std::string photo = argv[i];
    const auto name = std::filesystem::path(photo).filename();
    const auto start = std::chrono::steady_clock::now();
    if (!fit_one(photo, out_dir / name, options)) return 1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %.1f\n", name.c_str(), ms);
  }
  return 0;
}
