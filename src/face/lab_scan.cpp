#include "face/lab_scan.hpp"

#include <algorithm>
#include <cmath>

#include "face/surf_features.hpp"

namespace quillmere::face {
namespace {

constexpr std::size_t kRowsPerItem = 8;

// Sum of squares and sum of a 40x40 window, then the reference's f64 standard deviation test.
bool has_contrast(const std::uint8_t* window, std::size_t stride) noexcept {
  std::uint32_t sum = 0;
  std::uint32_t squares = 0;
  for (int r = 0; r < kWindowSize; ++r) {
    const std::uint8_t* row = window + static_cast<std::size_t>(r) * stride;
    for (int c = 0; c < kWindowSize; ++c) {
      const std::uint32_t p = row[c];
      sum += p;
      squares += p * p;
    }
  }
  const double mean = sum / 1600.0;
  const double mean_square = squares / 1600.0;
  const double variance = mean_square - mean * mean;
  const auto deviation = static_cast<float>(std::sqrt(variance));
  return deviation > 10.0F;
}

// Runs one boosted classifier on the window whose LAB codes start at `codes`; returns whether it
// passed every group check and the final sum.
bool classify(const LabStage& stage, const std::vector<std::size_t>& offsets, const std::uint8_t* codes,
              float& score) noexcept {
  float s = 0.0F;
  const float* tables = stage.tables.data();
  const std::size_t groups = stage.group_thresholds.size();
  std::size_t k = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t end = k + LabStage::kGroupSize; k < end; ++k) {
      s += tables[k * LabStage::kBins + codes[offsets[k]]];
    }
    if (s < stage.group_thresholds[g]) return false;
  }
  score = s;
  return true;
}

}  // namespace

std::vector<CandidateList> LabScanner::scan(GreyView image, const std::vector<LabStage>& branches,
                                            const ScanSettings& settings, ParallelRunner& runner) {
  std::vector<CandidateList> out(branches.size());
  int smaller = std::min(image.width, image.height);
  if (settings.max_face > 0) smaller = std::min(smaller, settings.max_face);
  const float min_scale = static_cast<float>(kWindowSize) / static_cast<float>(smaller);
  for (float scale = settings.max_scale; scale >= min_scale; scale *= settings.factor) {
    const auto level_width = static_cast<int>(static_cast<float>(image.width) * scale);
    const auto level_height = static_cast<int>(static_cast<float>(image.height) * scale);
    if (level_width < kWindowSize || level_height < kWindowSize) continue;
    scan_level(image, level_width, level_height, scale, branches, settings, runner, out);
  }
  return out;
}

void LabScanner::scan_level(GreyView image, int level_width, int level_height, float scale,
                            const std::vector<LabStage>& branches, const ScanSettings& settings,
                            ParallelRunner& runner, std::vector<CandidateList>& out) {
  const auto width = static_cast<std::size_t>(level_width);
  const auto height = static_cast<std::size_t>(level_height);
  auto bands = [](std::size_t rows) { return (rows + kRowsPerItem - 1) / kRowsPerItem; };

  // The level image, resampled from the original.
  const std::uint8_t* level = image.pixels;
  std::size_t level_stride = image.stride;
  if (level_width != image.width || level_height != image.height) {
    level_.resize(width * height);
    const BilinearAxis x_axis(image.width, level_width);
    const BilinearAxis y_axis(image.height, level_height);
    runner.for_each(bands(height), [&](std::size_t band, std::size_t) {
      const auto begin = static_cast<int>(band * kRowsPerItem);
      const int end = std::min(level_height, begin + static_cast<int>(kRowsPerItem));
      resample_rows(image, x_axis, y_axis, level_.data(), level_width, begin, end);
    });
    level = level_.data();
    level_stride = width;
  }

  // 3x3 block sums at every top-left position.
  const std::size_t block_rows = height - 2;
  const std::size_t block_cols = width - 2;
  block_sums_.resize(block_rows * width);
  runner.for_each(bands(block_rows), [&](std::size_t band, std::size_t) {
    const std::size_t begin = band * kRowsPerItem;
    const std::size_t end = std::min(block_rows, begin + kRowsPerItem);
    for (std::size_t r = begin; r < end; ++r) {
      const std::uint8_t* p0 = level + r * level_stride;
      const std::uint8_t* p1 = p0 + level_stride;
      const std::uint8_t* p2 = p1 + level_stride;
      std::uint16_t* sums = block_sums_.data() + r * width;
      for (std::size_t c = 0; c < block_cols; ++c) {
        sums[c] = static_cast<std::uint16_t>(p0[c] + p0[c + 1] + p0[c + 2] + p1[c] + p1[c + 1] + p1[c + 2] + p2[c] +
                                             p2[c + 1] + p2[c + 2]);
      }
    }
  });

  // LAB codes: one bit per neighbouring block whose sum the centre block reaches.
  const std::size_t code_rows = height - 8;
  const std::size_t code_cols = width - 8;
  codes_.resize(code_rows * width);
  runner.for_each(bands(code_rows), [&](std::size_t band, std::size_t) {
    const std::size_t begin = band * kRowsPerItem;
    const std::size_t end = std::min(code_rows, begin + kRowsPerItem);
    for (std::size_t r = begin; r < end; ++r) {
      const std::uint16_t* b0 = block_sums_.data() + r * width;
      const std::uint16_t* b3 = b0 + 3 * width;
      const std::uint16_t* b6 = b0 + 6 * width;
      std::uint8_t* code = codes_.data() + r * width;
      for (std::size_t c = 0; c < code_cols; ++c) {
        const std::uint16_t centre = b3[c + 3];
        code[c] = static_cast<std::uint8_t>(
            (centre >= b0[c] ? 0x80U : 0U) | (centre >= b0[c + 3] ? 0x40U : 0U) | (centre >= b0[c + 6] ? 0x20U : 0U) |
            (centre >= b3[c] ? 0x10U : 0U) | (centre >= b3[c + 6] ? 0x08U : 0U) | (centre >= b6[c] ? 0x04U : 0U) |
            (centre >= b6[c + 3] ? 0x02U : 0U) | (centre >= b6[c + 6] ? 0x01U : 0U));
      }
    }
  });

  // Windows, one item per window row; hits are gathered per row and appended in row order.
  std::vector<std::vector<std::size_t>> offsets(branches.size());
  for (std::size_t b = 0; b < branches.size(); ++b) {
    for (std::size_t k = 0; k < branches[b].size(); ++k) {
      offsets[b].push_back(branches[b].offset_y[k] * width + branches[b].offset_x[k]);
    }
  }
  const float side_f = static_cast<float>(kWindowSize) / scale;
  const auto side = static_cast<std::int32_t>(static_cast<double>(side_f) + 0.5);
  const std::size_t window_rows = (height - kWindowSize) / static_cast<std::size_t>(settings.step_y) + 1;
  row_hits_.resize(std::max(row_hits_.size(), window_rows));
  runner.for_each(window_rows, [&](std::size_t row, std::size_t) {
    std::vector<CandidateList>& hits = row_hits_[row];
    hits.resize(branches.size());
    for (CandidateList& list : hits) list.clear();
    const std::size_t y = row * static_cast<std::size_t>(settings.step_y);
    const auto by = static_cast<std::int32_t>(static_cast<double>(static_cast<float>(y) / scale) + 0.5);
    for (std::size_t x = 0; x + kWindowSize <= width; x += static_cast<std::size_t>(settings.step_x)) {
      const std::uint8_t* window_codes = codes_.data() + y * width + x;
      int contrast = -1;  // unknown until a branch accepts the window
      for (std::size_t b = 0; b < branches.size(); ++b) {
        float score = 0.0F;
        if (!classify(branches[b], offsets[b], window_codes, score)) continue;
        if (contrast < 0) contrast = has_contrast(level + y * level_stride + x, level_stride) ? 1 : 0;
        if (contrast == 0) continue;
        const auto bx = static_cast<std::int32_t>(static_cast<double>(static_cast<float>(x) / scale) + 0.5);
        hits[b].push_back(Candidate{bx, by, side, side, static_cast<double>(score)});
      }
    }
  });
  for (std::size_t row = 0; row < window_rows; ++row) {
    for (std::size_t b = 0; b < branches.size(); ++b) {
      out[b].insert(out[b].end(), row_hits_[row][b].begin(), row_hits_[row][b].end());
    }
  }
}

}  // namespace quillmere::face
