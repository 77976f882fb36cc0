// PNG decoding with libpng. libpng reports errors by longjmp: every libpng call runs inside
// `guarded`, whose frames hold only trivially destructible objects; C++ objects live in the
// caller.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

#include "imaging/codecs.hpp"
#include "imaging/file_size.hpp"
#include "imaging/png_first_exif.hpp"

namespace quillmere::imaging::codecs {
namespace {

struct ErrorState {
  char message[256] = {};
};

[[noreturn]] void fail_png(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::strncpy(state->message, message, sizeof state->message - 1);
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// The largest single allocation libpng may make. libpng would allocate a chunk's buffer from the
// length the chunk claims; the chunks it would hold whole are passed over (decode_png), so
// nothing it allocates follows a chunk's length, and the file's size is a backstop. libpng's
// working rows are charged to the budget first.
struct AllocationCeiling {
  std::uint64_t bytes = 0;
};

constexpr std::uint64_t kLibpngOverhead = 1024 * 1024;  // its structures and the inflater

png_voidp bounded_malloc(png_structp png, png_alloc_size_t size) {
  const auto* ceiling = static_cast<const AllocationCeiling*>(png_get_mem_ptr(png));
  return size <= ceiling->bytes ? std::malloc(size) : nullptr;
}

void plain_free(png_structp, png_voidp block) { std::free(block); }

// The file as libpng reads it, up to the last image row. Once every row is inflated libpng
// goes on inflating the rest of the compressed stream to check its end, which may be any
// length: its next read is refused instead, and the decode ends there with the rows kept.
struct Source {
  std::FILE* file = nullptr;
  PngFirstExif* exif = nullptr;  // follows every byte read
  bool reading_rows = false;  // set once the header is read
  bool interlaced = false;
  png_uint_32 height = 0;
  bool rows_in = false;  // a read after the last row was refused
};

// Whether libpng is past the last row: past the last pass of an interlaced image, past the
// last row of another. libpng moves its counters there once the last row is in the caller's
// rows, just before it checks the stream's end; were it ever not to, the rest of the stream
// would be read, as libpng itself reads it.
bool past_last_row(png_const_structrp png, const Source& source) noexcept {
  return source.interlaced ? png_get_current_pass_number(png) >= 7 : png_get_current_row_number(png) >= source.height;
}

void read_rows(png_structp png, png_bytep data, size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->reading_rows && past_last_row(png, *source)) {
    source->rows_in = true;
    png_error(png, "the image rows are in");
  }
  if (std::fread(data, 1, length, source->file) != length) png_error(png, "Read Error");
  source->exif->read({data, length});
}

struct Reader {
  ErrorState errors;
  Source source;
  AllocationCeiling ceiling;
  png_structp png = nullptr;
  png_infop info = nullptr;

  Reader(std::FILE* file, PngFirstExif& exif, std::uint64_t ceiling_bytes)
      : source{file, &exif}, ceiling{ceiling_bytes} {
    png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &errors, fail_png, ignore_warning, &ceiling,
                                   bounded_malloc, plain_free);
    if (png == nullptr) return;
    info = png_create_info_struct(png);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
  }

  bool ready() const noexcept { return png != nullptr && info != nullptr; }
  std::unexpected<std::string> failure() const { return std::unexpected(std::string(errors.message)); }
};

template <typename Step>
bool guarded(png_structp png, Step&& step) noexcept {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  step();
  return true;
}

// Samples per pixel and bytes per sample after the expansions decode_png asks for.
struct Layout {
  std::uint8_t channels = 0;
  std::uint8_t bytes = 0;
};

Layout layout_of(png_byte colour, png_byte bits, bool transparency) noexcept {
  std::uint8_t channels = 0;
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: return {};
  }
  if (transparency && (channels == 1 || channels == 3)) ++channels;
  return {channels, static_cast<std::uint8_t>(bits == 16 ? 2 : 1)};
}

}  // namespace

DecodeResult decode_png(std::FILE* file, MemoryBudget& budget) {
  const std::uint64_t size = file_size(file);
  PngFirstExif exif;
  Reader reader(file, exif, size + kLibpngOverhead);
  if (!reader.ready()) return std::unexpected(std::string("out of memory"));
  png_structp png = reader.png;
  png_infop info = reader.info;

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  Layout layout;
  bool ok = guarded(png, [&] {
    png_set_read_fn(png, &reader.source, read_rows);
    // Of the ancillary chunks libpng reads only tRNS; every other one (eXIf, text, colour,
    // unknown: any number of them) it passes over unkept, a small piece at a time, while
    // `exif` keeps what it needs of the first eXIf.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // No width or height limit of our own; the budget decides from the header.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    layout = layout_of(png_get_color_type(png, info), png_get_bit_depth(png, info),
                       png_get_valid(png, info, PNG_INFO_tRNS) != 0);
  });
  if (!ok) return reader.failure();
  if (layout.channels == 0) return std::unexpected(std::string("unsupported PNG pixel layout"));
  // Before libpng allocates its row buffers. Working memory: one row pointer per row, and
  // libpng's two working rows at the widest pixel it may form (8 bytes) plus the inflater's window.
  const std::uint64_t bytes_per_pixel = std::uint64_t{layout.channels} * layout.bytes;
  if (auto too_large = budget.admit({width, height, bytes_per_pixel, std::uint64_t{width} * height * bytes_per_pixel,
                                     std::uint64_t{height} * sizeof(png_bytep) + std::uint64_t{width} * 16 + 64 * 1024})) {
    return std::unexpected(*too_large);
  }
  // Each working row holds up to 8 bytes a pixel.
  reader.ceiling.bytes = std::max(size, std::uint64_t{width} * 8) + kLibpngOverhead;

  std::uint8_t channels = 0;
  std::uint8_t depth = 0;
  ok = guarded(png, [&] {
    const png_byte colour = png_get_color_type(png, info);
    const png_byte bits = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && bits < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (bits == 16) png_set_swap(png);  // native byte order for 16-bit samples
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    depth = png_get_bit_depth(png, info);
  });
  if (!ok) return reader.failure();
  if (channels != layout.channels || depth != layout.bytes * 8U) {
    return std::unexpected(std::string("unsupported PNG pixel layout"));
  }

  reader.source.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  reader.source.height = height;
  reader.source.reading_rows = true;
  const auto read_into = [&](auto& raster) -> bool {
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(raster.row(y));
    return guarded(png, [&] { png_read_image(png, rows.data()); }) || reader.source.rows_in;
  };

  Image image;
  if (depth == 16) {
    Raster16 raster(width, height, channels);
    if (!read_into(raster)) return reader.failure();
    image = Image(std::move(raster));
  } else {
    Raster8 raster(width, height, channels);
    if (!read_into(raster)) return reader.failure();
    image = Image(std::move(raster));
  }
  // libpng stops within the image data; the first eXIf may lie after it.
  finish_walk(file, exif);
  return DecodedImage{std::move(image), orientation_from_exif(exif.exif())};
}

}  // namespace quillmere::imaging::codecs
