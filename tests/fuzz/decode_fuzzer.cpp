// One decoder through the pipeline's decode entry point: the bytes are written to a file
// whose extension (FUZZ_EXTENSION) chooses the decoder. Rows are fitted as they arrive, as
// in the pipeline, so damaged data also ends fits half-way.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/decode.hpp"
#include "imaging/streaming_fit.hpp"

namespace {

const std::string& input_path() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/quillmere-fuzz-" +
           std::to_string(::getpid()) + FUZZ_EXTENSION;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = input_path();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(fd, data + done, size - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
  quillmere::imaging::MemoryBudget budget;
  quillmere::imaging::StreamingFit fit(64, quillmere::Threads{2});
  quillmere::imaging::DecodeOptions options;
  options.fit_limit = 64;  // keeps the decoders' reduced-size paths in play
  options.listener = &fit;
  if (quillmere::imaging::decode_image_file(path, options, budget)) static_cast<void>(fit.take());
  ::unlink(path.c_str());
  return 0;
}
