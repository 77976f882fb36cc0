// Prints each JPEG's scans and how many times they cover its image's blocks, against the limits
// the decoder holds them to: scan_work FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "imaging/jpeg_scan_limits.hpp"

int main(int argc, char** argv) {
  using namespace quillmere::imaging;
  std::printf("%-40s %6s %7s  (limits: %u scans, %llu passes)\n", "file", "scans", "passes", kMaxJpegScans,
              static_cast<unsigned long long>(kMaxJpegPasses));
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    if (fd < 0) {
      std::perror(argv[i]);
      status = 1;
      continue;
    }
    const JpegScanWork work = read_jpeg_scan_work(fd);
    ::close(fd);
    const std::uint64_t blocks = work.frame ? jpeg_frame_blocks(*work.frame) : 0;
    const auto refusal = jpeg_scan_refusal(work);
    std::printf("%-40s %6u %7.2f  %s\n", argv[i], work.scans,
                blocks != 0 ? static_cast<double>(work.scanned_blocks) / static_cast<double>(blocks) : 0.0,
                refusal ? refusal->c_str() : "within");
  }
  return status;
}
