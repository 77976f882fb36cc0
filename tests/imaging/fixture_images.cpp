/*
 * Writes image files and byte streams for tests: JPEG through libjpeg, PNG through libpng,
 * lossless still and animated WebP through libwebp, TIFF through libtiff, plus hand-built Exif
 * blocks, PNG chunk sequences and split zlib streams. Raster-based writers take an
 * imaging::Raster8 or imaging::Image and pass its rows straight to the codec. The solid writers
 * build one row from a single pixel and repeat it, while write_noise_tiff fills each strip or tile
 * from a fixed-seed xorshift generator. JPEG and PNG output goes through JpegWriter and PngWrite,
 * which own the FILE and the codec state. TIFF and WebP handles are released by explicit calls at
 * the end of each function.
 */
#include "fixture_images.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace quillmere::testing {
namespace {

// Deleter for File, so a FILE opened here is closed when its owner is destroyed, including when
// the enclosing function leaves by an exception.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "wb" creates or truncates the file in binary mode; a failed open throws instead of returning an
// empty File, so callers never hold a null handle.
File open_for_writing(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path.string());
  return file;
}

// Appends the low 16 bits of value, most significant byte first when big is true; e.g. 0x0112
// gives 01 12 big-endian and 12 01 little-endian.
void put16(std::vector<std::uint8_t>& out, unsigned value, bool big) {
  if (big) {
    out.push_back(static_cast<std::uint8_t>(value >> 8U));
    out.push_back(static_cast<std::uint8_t>(value));
  } else {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8U));
  }
}

// Orders the two 16-bit halves by endianness and lets put16 order the bytes within each; e.g. 8
// gives 08 00 00 00 little-endian and 00 00 00 08 big-endian.
void put32(std::vector<std::uint8_t>& out, unsigned value, bool big) {
  if (big) {
    put16(out, value >> 16U, big);
    put16(out, value & 0xFFFFU, big);
  } else {
    put16(out, value & 0xFFFFU, big);
    put16(out, value >> 16U, big);
  }
}

// Builds a minimal TIFF block: byte-order mark, magic 42, an offset of 8 pointing just past the
// 8-byte header, an IFD holding a single Orientation entry, and a zero next-IFD offset. For
// orientation 6, big-endian, the 26 bytes are 4D 4D 00 2A 00 00 00 08 00 01 01 12 00 03 00 00 00
// 01 00 06 00 00 00 00 00 00.
std::vector<std::uint8_t> tiff_structure(unsigned orientation, bool big) {
  std::vector<std::uint8_t> out;
  out.push_back(big ? 'M' : 'I');
  out.push_back(big ? 'M' : 'I');
  put16(out, 42, big);
  put32(out, 8, big);
  put16(out, 1, big);           // one entry
  put16(out, 0x0112, big);      // orientation
  put16(out, 3, big);           // SHORT
  put32(out, 1, big);           // one value
  put16(out, orientation, big);  // value, left-justified in the 4-byte field
  // Pads the 4-byte value field; without it the next-IFD offset would start two bytes early and be
  // misread.
  put16(out, 0, big);
  put32(out, 0, big);  // no next IFD
  return out;
}

}  // namespace

// Puts the six-byte "Exif" identifier with its two zero bytes before the TIFF block, giving 32
// bytes in all; write_png removes this prefix again, while the JPEG and WebP writers embed the
// payload unchanged.
std::vector<std::uint8_t> exif_with_orientation(unsigned orientation, bool big_endian) {
  std::vector<std::uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
  const auto tiff = tiff_structure(orientation, big_endian);
  out.insert(out.end(), tiff.begin(), tiff.end());
  return out;
}

namespace {

// A valid progressive script of exactly `count` scans (at most 1 + 693 per component): the DC
// scan of all components, then for each AC coefficient and component a first scan of its high
// bits followed by one refinement scan per remaining bit.
std::vector<jpeg_scan_info> scan_script(int components, int count) {
  // vector(1) value-initialises the first scan, so its Ss, Se, Ah and Al are 0: the DC
  // coefficients of every component at full precision in one scan.
  std::vector<jpeg_scan_info> scans(1);
  scans[0].comps_in_scan = components;
  for (int c = 0; c < components; ++c) scans[0].component_index[c] = c;
  constexpr int kTopBit = 10;  // the highest Al libjpeg accepts for 8-bit samples
  for (int k = 1; k < 64; ++k) {
    for (int c = 0; c < components; ++c) {
      // For each coefficient and component, a first scan at Al 10 (Ah 0) is followed by
      // refinements whose Ah is the previous Al, down to Al 0: 11 scans each, 63 × 11 = 693 per
      // component.
      for (int al = kTopBit; al >= 0; --al) {
        // Checked before each push, so the script stops at exactly count scans. E.g. count 3 gives
        // the DC scan plus the Al 10 and Al 9 scans of coefficient 1 in component 0.
        if (static_cast<int>(scans.size()) == count) return scans;
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = c;
        scan.Ss = k;
        scan.Se = k;
        scan.Ah = al == kTopBit ? 0 : al + 1;
        scan.Al = al;
        scans.push_back(scan);
      }
    }
  }
  // Reached only when count exceeds 1 + 693 × components, because the loops ran out before the
  // size matched.
  if (static_cast<int>(scans.size()) != count) throw std::runtime_error("too many scans for a valid script");
  return scans;
}

// A libjpeg compressor writing to a new file, set to libjpeg's defaults for the image.
struct JpegWriter {
  // Declared before info, so the FILE is open before jpeg_stdio_dest uses it, and it is closed
  // only after the destructor body has run jpeg_destroy_compress.
  File file;
  jpeg_compress_struct info{};
  // info.err points at this member, so the error manager lives exactly as long as the compressor.
  jpeg_error_mgr errors{};

  JpegWriter(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, int components,
             J_COLOR_SPACE space, int quality)
      : file(open_for_writing(path)) {
    // The error manager is installed before jpeg_create_compress because that call already reports
    // through info.err.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // jpeg_set_defaults reads in_color_space and input_components, so they are set first. It then
    // chooses the JPEG colour space (YCbCr for RGB input) and the sampling factors, which callers
    // may adjust afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;
  ~JpegWriter() { jpeg_destroy_compress(&info); }
};

void write_jpeg_with(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, int components,
                     J_COLOR_SPACE space, const std::uint8_t* pixels, const std::vector<std::uint8_t>& exif,
                     std::optional<ProgressiveJpeg> progressive = std::nullopt) {
  // Quality 95 for every raster-based JPEG, progressive ones included.
  JpegWriter writer(path, width, height, components, space, 95);
  jpeg_compress_struct& info = writer.info;
  std::vector<jpeg_scan_info> scans;
  if (progressive) {
    // The defaults give component 0, luminance for RGB input, 2×2 sampling, which is 4:2:0; 1×1
    // puts every component at full resolution.
    if (!progressive->subsampled) {
      info.comp_info[0].h_samp_factor = 1;  // 4:4:4
      info.comp_info[0].v_samp_factor = 1;
    }
    info.optimize_coding = progressive->optimized ? TRUE : FALSE;
    // restart_in_rows = 1 places a restart marker after every MCU row.
    if (progressive->restarts) info.restart_in_rows = 1;
    // Installs libjpeg's standard progressive script; a non-zero scans count then replaces it with
    // a custom one.
    jpeg_simple_progression(&info);
    if (progressive->scans != 0) {
      // scans is declared outside this block because libjpeg reads scan_info until
      // jpeg_finish_compress, so the vector must outlive the whole compression.
      scans = scan_script(info.num_components, progressive->scans);
      info.scan_info = scans.data();
      info.num_scans = static_cast<int>(scans.size());
    }
  }
  jpeg_start_compress(&info, TRUE);
  // The marker must come after jpeg_start_compress, which writes SOI and the JFIF header, and
  // before the first scanline. The payload is written as given, so exif should already carry its
  // "Exif\0\0" prefix.
  if (!exif.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(components);
  // next_scanline advances by each row jpeg_write_scanlines accepts, so every pass feeds row
  // next_scanline at stride bytes; e.g. width 4 RGB gives a stride of 12.
  while (info.next_scanline < info.image_height) {
    // The const_cast is needed only because JSAMPROW is a non-const pointer type.
    JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
}

// Grey or RGB samples of `bits` each, stored pixel after pixel, with an unassociated alpha
// sample for 2 or 4 channels.
void set_interleaved_samples(TIFF* tiff, unsigned bits, std::uint16_t channels) {
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Three or four channels are RGB, one or two are grey; with 2 or 4 the last sample is declared
  // as alpha.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  if (channels == 2 || channels == 4) {
    // ExtraSamples takes a count and a pointer to an array, hence the local.
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
}

}  // namespace

// The channel count becomes input_components, which libjpeg matches against the colour space: 1
// for grayscale, 3 for RGB.
void write_jpeg(const std::filesystem::path& path, const imaging::Raster8& pixels, const std::vector<std::uint8_t>& exif) {
  write_jpeg_with(path, pixels.width(), pixels.height(), pixels.channels(),
                  pixels.channels() == 1 ? JCS_GRAYSCALE : JCS_RGB, pixels.samples().data(), exif);
}

void write_progressive_jpeg(const std::filesystem::path& path, const imaging::Raster8& pixels,
                            const ProgressiveJpeg& how) {
  // Progressive files are written without an Exif marker.
  write_jpeg_with(path, pixels.width(), pixels.height(), pixels.channels(),
                  pixels.channels() == 1 ? JCS_GRAYSCALE : JCS_RGB, pixels.samples().data(), {}, how);
}

void write_solid_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& rgb, JpegForm form) {
  JpegWriter writer(path, width, height, 3, JCS_RGB, 90);  // 4:2:0
  jpeg_compress_struct& info = writer.info;
  if (!form.subsampled) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  if (form.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> line;
  // Repeats the three rgb bytes width times into one scanline; e.g. width 2 and {255, 0, 0} give
  // 255 0 0 255 0 0.
  for (std::uint32_t x = 0; x < width; ++x) line.insert(line.end(), rgb.begin(), rgb.end());
  // All rows are identical, so the same row pointer is passed for every line.
  JSAMPROW row = line.data();
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, &row, 1);
  jpeg_finish_compress(&info);
}

void write_cmyk_jpeg(const std::filesystem::path& path, const imaging::Raster8& rgb,
                     std::optional<ProgressiveJpeg> progressive) {
  std::vector<std::uint8_t> inks;
  // Steps by three samples, so rgb is read as a 3-channel raster.
  for (std::size_t i = 0; i < rgb.sample_count(); i += 3) {
    const auto* p = rgb.samples().data() + i;
    // Full black generation is not needed: K = 0, inks = 255 - colour, stored inverted.
    inks.push_back(p[0]);
    inks.push_back(p[1]);
    inks.push_back(p[2]);
    inks.push_back(255);
  }
  // inks backs every scanline read inside write_jpeg_with, so it stays alive until that call
  // returns.
  write_jpeg_with(path, rgb.width(), rgb.height(), 4, JCS_CMYK, inks.data(), {}, progressive);
}

namespace {

// A PNG being written to `path`; the libpng structures go with it.
struct PngWrite {
  // Members are initialised in declaration order: file, png, then info, which needs png.
  // Reordering the field declarations would pass an uninitialised pointer to
  // png_create_info_struct.
  explicit PngWrite(const std::filesystem::path& path)
      : file(open_for_writing(path)),
        png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
        info(png_create_info_struct(png)) {
    // libpng writes through this FILE, but closing it stays with the File member.
    png_init_io(png, file.get());
  }
  PngWrite(const PngWrite&) = delete;
  PngWrite& operator=(const PngWrite&) = delete;
  // Frees both libpng structures; this runs before the File member closes the stream.
  ~PngWrite() { png_destroy_write_struct(&png, &info); }

  File file;
  png_structp png;
  png_infop info;
};

// The PNG colour type of 1 to 4 channels.
constexpr int kPngColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                   PNG_COLOR_TYPE_RGB_ALPHA};

}  // namespace

void write_png(const std::filesystem::path& path, const imaging::Image& image, const std::vector<std::uint8_t>& exif,
               bool interlaced) {
  PngWrite write(path);
  png_structp png = write.png;
  png_infop info = write.info;
  const int depth = image.is_16bit() ? 16 : 8;
  // channels() - 1 indexes kPngColourTypes, so 1 to 4 channels map to grey, grey with alpha, RGB
  // and RGBA.
  png_set_IHDR(png, info, image.width(), image.height(), depth, kPngColourTypes[image.channels() - 1],
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!exif.empty()) {
    std::vector<std::uint8_t> body(exif);
    // The eXIf chunk holds the TIFF block itself, so the "Exif\0\0" prefix added by
    // exif_with_orientation is removed; a payload without it goes in unchanged.
    if (body.size() > 6 && std::memcmp(body.data(), "Exif\0\0", 6) == 0) body.erase(body.begin(), body.begin() + 6);
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(body.size()), body.data());
  }
  png_write_info(png, info);
  // Set after png_write_info and before any row. The raster holds 16-bit values in host memory,
  // and the swap reverses each sample's two bytes, which gives PNG's big-endian order on a
  // little-endian host.
  if (depth == 16) png_set_swap(png);
  std::vector<png_bytep> rows(image.height());
  // Row pointers point directly into the raster, without copying. visit is used because the
  // element type differs between 8- and 16-bit rasters.
  image.visit([&](const auto& raster) {
    for (std::uint32_t y = 0; y < raster.height(); ++y) {
      rows[y] = reinterpret_cast<png_bytep>(const_cast<std::remove_cvref_t<decltype(*raster.row(y))>*>(raster.row(y)));
    }
  });
  // When Adam7 was chosen, png_write_image runs the interlace passes itself, so one row table
  // serves both layouts.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
}

void write_solid_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                     const std::vector<std::uint16_t>& pixel) {
  PngWrite write(path);
  png_structp png = write.png;
  png_infop info = write.info;
  // pixel.size() is the channel count and selects the colour type; bits is passed to libpng as
  // given.
  png_set_IHDR(png, info, width, height, bits, kPngColourTypes[pixel.size() - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Every row after the first filters to zeros.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  std::vector<std::uint8_t> row;
  // Example: bits 16 and pixel {0x1234, 0xABCD} give 12 34 AB CD per pixel; at other depths only
  // the low byte of each sample is stored.
  for (std::uint32_t x = 0; x < width; ++x) {
    for (const std::uint16_t sample : pixel) {
      if (bits == 16) row.push_back(static_cast<std::uint8_t>(sample >> 8));  // PNG stores big-endian
      row.push_back(static_cast<std::uint8_t>(sample));
    }
  }
  // One prepared row buffer is written height times.
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
}

void write_palette_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       const std::vector<std::uint32_t>& rgba_palette, const std::vector<std::uint8_t>& indexes) {
  PngWrite write(path);
  png_structp png = write.png;
  png_infop info = write.info;
  // With bit depth 2, indexes run from 0 to 3, so only the first four palette entries can be
  // referenced.
  png_set_IHDR(png, info, width, height, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  for (const std::uint32_t value : rgba_palette) {
    // Each palette value is read as 0xRRGGBBAA; e.g. 0xFF000080 gives colour (255, 0, 0) and alpha
    // 128 in tRNS.
    colours.push_back({static_cast<png_byte>(value >> 24U), static_cast<png_byte>(value >> 16U),
                       static_cast<png_byte>(value >> 8U)});
    alphas.push_back(static_cast<png_byte>(value));
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // alphas has one entry per palette colour, so tRNS covers the whole palette.
  png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  // Rows are supplied one index per byte, and packing squeezes four 2-bit indexes into each output
  // byte.
  png_set_packing(png);
  std::vector<png_byte> row(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    // indexes holds width × height bytes in row order, so row y starts at y × width.
    std::memcpy(row.data(), indexes.data() + std::size_t{y} * width, width);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
}

void write_webp(const std::filesystem::path& path, const imaging::Raster8& pixels,
                const std::vector<std::uint8_t>& exif) {
  std::uint8_t* encoded = nullptr;
  const int width = static_cast<int>(pixels.width());
  const int height = static_cast<int>(pixels.height());
  // row_samples serves as the byte stride because the samples are 8-bit.
  const int stride = static_cast<int>(pixels.row_samples());
  // Four channels are encoded as RGBA and anything else as 3-byte RGB, both lossless; a returned
  // size of 0 means failure.
  const std::size_t size = pixels.channels() == 4
                               ? WebPEncodeLosslessRGBA(pixels.samples().data(), width, height, stride, &encoded)
                               : WebPEncodeLosslessRGB(pixels.samples().data(), width, height, stride, &encoded);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  // The encoder's buffer is copied and then released with WebPFree, the matching deallocator.
  std::vector<std::uint8_t> bytes(encoded, encoded + size);
  WebPFree(encoded);
  if (!exif.empty()) {
    WebPMux* mux = WebPMuxNew();
    const WebPData image{bytes.data(), bytes.size()};
    // copy_data = 1 makes the mux keep its own copies of the image and of the chunk.
    WebPMuxSetImage(mux, &image, 1);
    const WebPData chunk{exif.data(), exif.size()};
    // The exif payload becomes the EXIF chunk unchanged; assembling it produces the extended VP8X
    // container.
    WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) throw std::runtime_error("WebP mux failed");
    bytes.assign(assembled.bytes, assembled.bytes + assembled.size);
    // The assembled buffer belongs to libwebp, so it is copied into bytes and then cleared.
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
  }
  write_bytes(path, bytes);
}

void write_animated_webp(const std::filesystem::path& path, const std::vector<imaging::Raster8>& frames) {
  // The canvas size comes from the first frame, so frames must not be empty and each frame is
  // imported at that size.
  const int width = static_cast<int>(frames.front().width());
  const int height = static_cast<int>(frames.front().height());
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const imaging::Raster8& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    // Rows are read as four bytes per pixel, so frames are treated as RGBA; the stride is
    // row_samples in bytes.
    WebPPictureImportRGBA(&picture, frame.samples().data(), static_cast<int>(frame.row_samples()));
    // Timestamps are in milliseconds; frames start at 0, 100, 200 and so on, so each one lasts 100
    // ms.
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame at the final timestamp ends the animation and fixes the last frame's duration;
  // three frames end at 300.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (WebPAnimEncoderAssemble(encoder, &data) == 0) throw std::runtime_error("animated WebP encoding failed");
  write_bytes(path, std::vector<std::uint8_t>(data.bytes, data.bytes + data.size));
  WebPDataClear(&data);
  // The encoder is deleted only after the assembled data has been copied and cleared.
  WebPAnimEncoderDelete(encoder);
}

void write_tiff(const std::filesystem::path& path, const imaging::Image& image, std::optional<unsigned> orientation,
                TiffLayout layout) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("cannot create " + path.string());
  const std::uint32_t width = image.width();
  const std::uint32_t height = image.height();
  const std::uint16_t channels = image.channels();
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  // LZW and 3-row strips are the defaults; the YCbCrJpeg branch replaces both.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3U);
  // The Orientation tag is written only when a value is given, so nullopt yields a file without
  // the tag.
  if (orientation) TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(*orientation));
  std::vector<std::uint8_t> rows;  // the stored samples, row after row
  std::size_t stride = 0;
  if (layout == TiffLayout::Interleaved) {
    // Copies the raster's raw bytes, so 16-bit samples stay in host order, which libtiff records
    // in the file header. stride is bytes per row; e.g. width 5 RGBA at 16 bits gives 40.
    set_interleaved_samples(tiff, image.is_16bit() ? 16 : 8, channels);
    image.visit([&](const auto& raster) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(raster.samples().data());
      rows.assign(bytes, bytes + raster.sample_count() * sizeof(*raster.samples().data()));
      stride = raster.row_samples() * sizeof(*raster.samples().data());
    });
  } else {
    // visit yields the Raster8's address or nullptr for any other raster type, so the remaining
    // layouts accept only 8-bit RGB.
    const imaging::Raster8* rgb8 = image.visit([](const auto& raster) -> const imaging::Raster8* {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(raster)>, imaging::Raster8>) {
        return &raster;
      } else {
        return nullptr;
      }
    });
    if (rgb8 == nullptr || rgb8->channels() != 3) throw std::runtime_error("8-bit RGB expected");
    const imaging::Raster8& rgb = *rgb8;
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
    if (layout == TiffLayout::Palette) {
      // Colours are numbered in order of first appearance, and each pixel becomes one index byte
      // in rows.
      std::map<std::uint32_t, std::uint8_t> index_of;
      std::vector<std::uint16_t> red(256, 0);
      std::vector<std::uint16_t> green(256, 0);
      std::vector<std::uint16_t> blue(256, 0);
      for (std::size_t i = 0; i < rgb.sample_count(); i += 3) {
        const auto* p = rgb.samples().data() + i;
        // Packs R, G and B into 24 bits; e.g. (1, 2, 3) becomes 0x010203.
        const std::uint32_t key = (std::uint32_t{p[0]} << 16U) | (std::uint32_t{p[1]} << 8U) | p[2];
        auto [it, inserted] = index_of.emplace(key, static_cast<std::uint8_t>(index_of.size()));
        if (inserted) {
          // Multiplying by 257 maps 8-bit values onto TIFF's 16-bit colour-map range: 255 becomes
          // 65535 and 128 becomes 32896.
          red[it->second] = static_cast<std::uint16_t>(p[0] * 257);
          green[it->second] = static_cast<std::uint16_t>(p[1] * 257);
          blue[it->second] = static_cast<std::uint16_t>(p[2] * 257);
        }
        rows.push_back(it->second);
      }
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(1));
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      // Each channel table has 256 entries, one per possible 8-bit index; entries for unused
      // indexes stay 0.
      TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
      stride = width;
    } else if (layout == TiffLayout::Cmyk) {
      for (std::size_t i = 0; i < rgb.sample_count(); i += 3) {
        const auto* p = rgb.samples().data() + i;
        // Stores ink amounts directly, 255 − colour with K 0, so white (255, 255, 255) becomes 0 0
        // 0 0. Unlike write_cmyk_jpeg, nothing is inverted.
        rows.insert(rows.end(), {static_cast<std::uint8_t>(255 - p[0]), static_cast<std::uint8_t>(255 - p[1]),
                                 static_cast<std::uint8_t>(255 - p[2]), 0});
      }
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(4));
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
      TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      stride = std::size_t{width} * 4;
    } else if (layout == TiffLayout::YCbCrJpeg) {
      rows.assign(rgb.samples().begin(), rgb.samples().end());
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      // Compression is set before JPEGCOLORMODE and JPEGQUALITY because those are pseudo-tags of
      // libtiff's JPEG codec, which exist only once it is selected. RGB colour mode lets the codec
      // take RGB rows and convert them to YCbCr itself.
      TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
      // 16 rows per strip is a multiple of both the 8-row and 16-row block heights JPEG can use.
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16U);
      stride = std::size_t{width} * 3;
    } else {  // planar RGB: each plane written as its own strips
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
      std::vector<std::uint8_t> line(width);
      // Each plane is written in full, all rows, before the next, with the plane number passed as
      // the sample argument.
      for (std::uint16_t plane = 0; plane < 3; ++plane) {
        for (std::uint32_t y = 0; y < height; ++y) {
          for (std::uint32_t x = 0; x < width; ++x) line[x] = rgb.pixel(x, y)[plane];
          TIFFWriteScanline(tiff, line.data(), y, plane);
        }
      }
      // Returns here because rows is still empty and the shared loop below would read from it.
      TIFFClose(tiff);
      return;
    }
  }
  // Writes one scanline per row at stride bytes: 1 byte per pixel for palette, 4 for CMYK, 3 for
  // YCbCr.
  for (std::uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tiff, rows.data() + stride * y, y, 0);
  TIFFClose(tiff);
}

void write_solid_tiff(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                      const std::vector<std::uint16_t>& pixel) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("cannot create " + path.string());
  const auto channels = static_cast<std::uint16_t>(pixel.size());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  set_interleaved_samples(tiff, bits, channels);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
  // A single Deflate strip at quality 1 covers the whole image, and every scanline is the same
  // line.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  std::vector<std::uint8_t> line;
  for (std::uint32_t x = 0; x < width; ++x) {
    for (const std::uint16_t sample : pixel) {
      // Example: the 16-bit sample 0x1234 on a little-endian host is stored as 34 12, matching
      // libtiff's native-order file; at 8 bits only the low byte is kept.
      if (bits == 16) {
        line.resize(line.size() + 2);
        std::memcpy(line.data() + line.size() - 2, &sample, 2);  // native order
      } else {
        line.push_back(static_cast<std::uint8_t>(sample));
      }
    }
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    // A negative return from libtiff becomes an exception naming the file.
    if (TIFFWriteScanline(tiff, line.data(), y, 0) < 0) throw std::runtime_error("cannot write " + path.string());
  }
  TIFFClose(tiff);
}

void write_noise_tiff(const std::filesystem::path& path, const TiffBlocks& layout) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("cannot create " + path.string());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  // A fixed seed makes the pixel data identical on every run for the same layout; next() returns
  // successive xorshift32 states.
  std::uint32_t noise = 0x9E3779B9U;  // xorshift32
  const auto next = [&noise] {
    noise ^= noise << 13U;
    noise ^= noise >> 17U;
    noise ^= noise << 5U;
    return noise;
  };
  // layout.alpha is the ExtraSamples value, and 0 means no extra sample.
  if (layout.alpha != 0) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &layout.alpha);
  if (layout.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  if (layout.subsampling != 0) {
    // The high nibble is the horizontal factor and the low nibble the vertical; e.g. 0x21 gives 2
    // and 1.
    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, layout.subsampling >> 4U, layout.subsampling & 15U);
  }
  // Compression was already set above, which the JPEG codec's colour-mode pseudo-tag requires.
  if (layout.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  // 3 << bits holds three tables of 2^bits entries: 256 each at 8 bits, 16 each at 4 bits. It is
  // filled and written only for palette images, as consecutive red, green and blue thirds.
  std::vector<std::uint16_t> colour_map(3U << layout.bits);
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    for (std::uint16_t& entry : colour_map) entry = static_cast<std::uint16_t>(next());
    const std::size_t entries = colour_map.size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, colour_map.data(), colour_map.data() + entries,
                 colour_map.data() + 2 * entries);
  }
  const bool tiled = layout.tile_width != 0;
  if (tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile_width);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile_height);
  } else {
    // Without rows_per_strip, the whole image is one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip != 0 ? layout.rows_per_strip : layout.height);
  }
  const std::uint32_t block_height = tiled ? layout.tile_height : layout.rows_per_strip != 0 ? layout.rows_per_strip
                                                                                             : layout.height;
  // Strips span the full width, so the column loop runs once per strip; tiles step by the tile
  // width.
  const std::uint32_t block_width = tiled ? layout.tile_width : layout.width;
  // Separate planes are written one after the other; a contiguous image has one plane holding all
  // samples.
  const std::uint16_t planes = layout.separate ? layout.samples : 1;
  std::vector<std::uint8_t> block;
  for (std::uint16_t plane = 0; plane < planes; ++plane) {
    // With separate planes and alpha, the last plane is the alpha plane.
    const bool alpha_plane = layout.alpha != 0 && layout.separate && plane + 1 == layout.samples;
    for (std::uint32_t top = 0; top < layout.height; top += block_height) {
      for (std::uint32_t left = 0; left < layout.width; left += block_width) {
        // Tiles always use the full tile size, even past the image edge. Strips shrink at the
        // bottom: height 10 with 4-row strips gives 4, 4 and 2 rows.
        const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFVStripSize(tiff, std::min(block_height, layout.height - top));
        block.resize(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < block.size(); ++i) {
          // The top 8 bits of each generator state become one byte.
          const auto value = static_cast<std::uint8_t>(next() >> 24U);
          // In contiguous data, counting bytes as samples, every samples-th byte is alpha (bytes
          // 3, 7, 11 for 4 samples), and alpha bytes are set to 0 or 255 by the value's low bit.
          const bool alpha = alpha_plane || (layout.alpha != 0 && !layout.separate && i % layout.samples + 1 == layout.samples);
          block[i] = alpha ? static_cast<std::uint8_t>(value & 1U ? 255 : 0) : value;
        }
        const tmsize_t written =
            tiled ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, plane), block.data(), size)
                  : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, plane), block.data(), size);
        if (written < 0) throw std::runtime_error("cannot write " + path.string());
      }
    }
  }
  TIFFClose(tiff);
}

imaging::Raster8 solid(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixel) {
  imaging::Raster8 raster(width, height, static_cast<std::uint8_t>(pixel.size()));
  auto samples = raster.samples();
  // Cycles through pixel, so pixel.size() is the channel count; e.g. {10, 20, 30} on a 2×1 raster
  // gives 10 20 30 10 20 30.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = pixel[i % pixel.size()];
  return raster;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector rather than an exception.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Any existing file is truncated before the bytes are written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Most significant byte first, as PNG length, dimension and CRC fields require.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> png_of_chunks(const std::vector<PngChunk>& chunks) {
  // The fixed eight-byte PNG signature comes before the first chunk.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& chunk : chunks) {
    // The length counts the data only, not the type or the CRC.
    put_be32(png, static_cast<std::uint32_t>(chunk.data.size()));
    std::vector<std::uint8_t> body(chunk.type.begin(), chunk.type.end());
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
    png.insert(png.end(), body.begin(), body.end());
    // The CRC covers the type and the data, computed with zlib's crc32 from 0; bad_crc stores its
    // bitwise complement, which never equals the correct value.
    const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    put_be32(png, chunk.bad_crc ? ~crc : crc);
  }
  return png;
}

std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                                     std::uint8_t colour) {
  std::vector<std::uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  // Bit depth and colour type, then compression, filter and interlace methods all 0, for a 13-byte
  // IHDR body.
  header.insert(header.end(), {bits, colour, 0, 0, 0});
  return header;
}

std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                                       std::uint8_t colour) {
  // The IHDR claims whatever size and format are given, while the IDAT payload is the same fixed
  // bytes regardless of them.
  return png_of_chunks({{"IHDR", png_header(width, height, bits, colour)},
                        {"IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
                        {"IEND", {}}});
}

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> png_stream_with_more(const imaging::Raster8& pixels,
                                                                                     std::size_t more) {
  // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
  // Each call hands one buffer to a single deflate call; deflateBound plus 64 bytes leaves room
  // for flush and trailer output, and leftover avail_in counts as failure.
  const auto compress = [&](std::vector<std::uint8_t> input, int flush) {
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, flush) == Z_STREAM_ERROR || stream.avail_in != 0) throw std::runtime_error("deflate failed");
    out.resize(static_cast<std::size_t>(stream.next_out - out.data()));
    return out;
  };
  std::vector<std::uint8_t> rows;
  for (std::uint32_t y = 0; y < pixels.height(); ++y) {
    // Each PNG row is a filter byte followed by the raw samples; a 2×2 RGB raster gives 2 × (1 +
    // 6) = 14 bytes.
    rows.push_back(0);  // filter type None
    rows.insert(rows.end(), pixels.row(y), pixels.row(y) + pixels.row_samples());
  }
  // Z_SYNC_FLUSH emits all row data and ends on a byte boundary with the stream still open, so a
  // decoder given only this piece can recover every row.
  auto image = compress(std::move(rows), Z_SYNC_FLUSH);
  // The second piece carries more zero bytes beyond the image and closes the stream with Z_FINISH,
  // which appends the checksum; the two pieces joined form one complete zlib stream.
  auto rest = compress(std::vector<std::uint8_t>(more, 0), Z_FINISH);
  deflateEnd(&stream);
  return {std::move(image), std::move(rest)};
}

}  // namespace quillmere::testing
