#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "fixture_images.hpp"
#include "imaging/orientation.hpp"

namespace quillmere::imaging {
namespace {

std::vector<std::uint8_t> strip_header(std::vector<std::uint8_t> exif) {
  exif.erase(exif.begin(), exif.begin() + 6);
  return exif;
}

// `exif` with the byte at each offset replaced (checked: a case must not write past the data).
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> exif,
                                  std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  for (const auto& [offset, value] : bytes) exif.at(offset) = value;
  return exif;
}

TEST(ExifOrientation, ReadsBothByteOrdersWithOrWithoutHeader) {
  for (unsigned value = 1; value <= 8; ++value) {
    for (const bool big : {false, true}) {
      const auto exif = testing::exif_with_orientation(value, big);
      EXPECT_EQ(orientation_from_exif(exif), static_cast<Orientation>(value));
      EXPECT_EQ(orientation_from_exif(strip_header(exif)), static_cast<Orientation>(value));
    }
  }
}

TEST(ExifOrientation, MalformedDataCountsAsNormal) {
  const auto good = testing::exif_with_orientation(6);
  const auto out_of_range = testing::exif_with_orientation(9);
  const auto wrong_type = patched(good, {{6 + 8 + 2 + 2, 4}});  // LONG instead of SHORT
  const auto ifd_far_away = patched(good, {{6 + 4, 0xF0}});     // IFD0 offset beyond the data
  // Entry count running past the end, and the first entry is not the orientation tag.
  const auto many_entries = patched(good, {{6 + 8, 0xFF}, {6 + 8 + 2, 0x00}});
  const auto bad_magic = patched(good, {{6 + 2, 43}});
  const std::vector<std::uint8_t> cases[] = {
      {},
      {'E', 'x', 'i', 'f', 0, 0},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 20),  // cut inside the entry
      out_of_range,
      wrong_type,
      ifd_far_away,
      many_entries,
      bad_magic,
  };
  for (const auto& exif : cases) EXPECT_EQ(orientation_from_exif(exif), Orientation::Normal);
}

TEST(ApplyOrientation, EachTransformPutsTheCornerWhereItBelongs) {
  // Stored 3x2 image with distinct samples; where stored (0,0) and (2,0) end up when upright.
  Raster8 stored(3, 2, 1);
  for (std::uint8_t i = 0; i < 6; ++i) stored.samples()[i] = i;
  struct Case {
    Orientation orientation;
    std::uint32_t width;
    std::vector<std::uint8_t> upright;
  };
  const Case cases[] = {
      {Orientation::Normal, 3, {0, 1, 2, 3, 4, 5}},
      {Orientation::FlipHorizontal, 3, {2, 1, 0, 5, 4, 3}},
      {Orientation::Rotate180, 3, {5, 4, 3, 2, 1, 0}},
      {Orientation::FlipVertical, 3, {3, 4, 5, 0, 1, 2}},
      {Orientation::Transpose, 2, {0, 3, 1, 4, 2, 5}},
      {Orientation::Rotate90, 2, {3, 0, 4, 1, 5, 2}},
      {Orientation::Transverse, 2, {5, 2, 4, 1, 3, 0}},
      {Orientation::Rotate270, 2, {2, 5, 1, 4, 0, 3}},
  };
  for (const Case& c : cases) {
    const Image upright = apply_orientation(Image(stored.clone()), c.orientation);
    EXPECT_EQ(upright.width(), c.width);
    upright.visit([&](const auto& raster) {
      EXPECT_TRUE(std::ranges::equal(raster.samples(), c.upright)) << static_cast<int>(c.orientation);
    });
  }
}

}  // namespace
}  // namespace quillmere::imaging
