#include "face/lab_scan.hpp"

#include <algorithm>
#include <cmath>

#include "face/lab_codes.hpp"
#include "face/surf_features.hpp"

namespace quillmere::face {
namespace {

constexpr std::size_t kRowsPerItem = 32;

std::size_t band_count(std::size_t rows) noexcept { return (rows + kRowsPerItem - 1) / kRowsPerItem; }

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

// Runs one boosted classifier over the windows of one row at once: each group of weak
// classifiers is applied to every window still in the running, which keeps many independent
// additions in flight; each window's sum still follows the weak-classifier order exactly.
// `active` holds the window indices on entry and the accepted ones on return, `scores` their sums.
void classify_row(const LabStage& stage, const std::vector<std::size_t>& offsets, const std::uint8_t* row_codes,
                  std::size_t step, std::vector<std::uint32_t>& active, std::vector<float>& scores) noexcept {
  constexpr std::size_t kLanes = 8;
  const float* tables = stage.tables.data();
  for (const std::uint32_t w : active) scores[w] = 0.0F;
  std::size_t k_begin = 0;
  for (const float threshold : stage.group_thresholds) {
    const std::size_t k_end = k_begin + LabStage::kGroupSize;
    const std::size_t count = active.size();
    for (std::size_t first = 0; first < count; first += kLanes) {
      // Eight windows side by side (the last chunk repeats its first window in the spare lanes).
      std::array<const std::uint8_t*, kLanes> codes{};
      std::array<float, kLanes> sums{};
      for (std::size_t j = 0; j < kLanes; ++j) {
        const std::uint32_t w = active[first + j < count ? first + j : first];
        codes[j] = row_codes + w * step;
        sums[j] = scores[w];
      }
      for (std::size_t k = k_begin; k < k_end; ++k) {
        const float* table = tables + k * LabStage::kBins;
        const std::size_t offset = offsets[k];
        for (std::size_t j = 0; j < kLanes; ++j) sums[j] += table[codes[j][offset]];
      }
      for (std::size_t j = 0; j < kLanes && first + j < count; ++j) scores[active[first + j]] = sums[j];
    }
    std::size_t kept = 0;
    for (const std::uint32_t w : active) {
      if (!(scores[w] < threshold)) active[kept++] = w;
    }
    active.resize(kept);
    if (kept == 0) return;
    k_begin = k_end;
  }
}

}  // namespace

std::int32_t window_side(float scale) noexcept {
  return static_cast<std::int32_t>(static_cast<double>(static_cast<float>(kWindowSize) / scale) + 0.5);
}

Candidate LevelGrid::box(const WindowHit& hit) const noexcept {
  const std::int32_t side = window_side(scale);
  const auto column = static_cast<std::size_t>(hit.window % columns);
  const auto row = static_cast<std::size_t>(hit.window / columns);
  const auto x = static_cast<float>(column * static_cast<std::size_t>(step_x));
  const auto y = static_cast<float>(row * static_cast<std::size_t>(step_y));
  const auto bx = static_cast<std::int32_t>(static_cast<double>(x / scale) + 0.5);
  const auto by = static_cast<std::int32_t>(static_cast<double>(y / scale) + 0.5);
  return Candidate{bx, by, side, side, static_cast<double>(hit.score)};
}

std::size_t coding_row_bytes(std::size_t level_width) noexcept {
  // The triple sums of a band's block rows and two more, and its block rows (16-bit each).
  constexpr std::size_t kBlockRows = kRowsPerItem + 6;
  return (2 * kBlockRows + 2) * level_width * sizeof(std::int16_t);
}

std::size_t coding_threads(std::size_t level_width, std::size_t coding_bytes) noexcept {
  return std::max<std::size_t>(1, coding_bytes / std::max<std::size_t>(1, coding_row_bytes(level_width)));
}

void LabScanner::scan_levels(GreyView image, const std::vector<LabStage>& branches, const ScanSettings& settings,
                             Threads threads, const LevelSink& sink) {
  std::vector<HitList> level(branches.size());
  int smaller = std::min(image.width, image.height);
  if (settings.max_face > 0) smaller = std::min(smaller, settings.max_face);
  const float min_scale = static_cast<float>(kWindowSize) / static_cast<float>(smaller);
  // As many coding threads on every level as the widest one has room for, so no more rows
  // than that are ever held.
  const auto widest = static_cast<std::size_t>(static_cast<float>(image.width) * settings.max_scale);
  const std::size_t coders =
      std::min<std::size_t>(threads.resolve(), coding_threads(widest, settings.coding_bytes));
  most_coders_ = std::max(most_coders_, coders);
  for (float scale = settings.max_scale; scale >= min_scale; scale *= settings.factor) {
    const auto level_width = static_cast<int>(static_cast<float>(image.width) * scale);
    const auto level_height = static_cast<int>(static_cast<float>(image.height) * scale);
    if (level_width < kWindowSize || level_height < kWindowSize) continue;
    for (HitList& list : level) list.clear();
    scan_level(image, level_width, level_height, branches, settings, threads, coders, level);
    const LevelGrid grid{scale,
                         static_cast<std::uint32_t>((level_width - kWindowSize) / settings.step_x + 1),
                         static_cast<std::uint32_t>((level_height - kWindowSize) / settings.step_y + 1),
                         settings.step_x, settings.step_y};
    sink(grid, level);
  }
  // Both grow with the photo's width and the candidates' density; neither is kept for the next photo.
  row_hits_ = {};
  coding_ = {};
}

std::vector<CandidateList> LabScanner::scan(GreyView image, const std::vector<LabStage>& branches,
                                            const ScanSettings& settings, Threads threads) {
  std::vector<CandidateList> out(branches.size());
  scan_levels(image, branches, settings, threads, [&](const LevelGrid& grid, std::vector<HitList>& level) {
    for (std::size_t b = 0; b < level.size(); ++b) {
      for (const WindowHit& hit : level[b]) out[b].push_back(grid.box(hit));
    }
  });
  return out;
}

void LabScanner::scan_level(GreyView image, int level_width, int level_height,
                            const std::vector<LabStage>& branches, const ScanSettings& settings,
                            Threads threads, std::size_t coders, std::vector<HitList>& out) {
  const auto step_y = static_cast<std::size_t>(settings.step_y);
  const std::size_t window_rows = static_cast<std::size_t>(level_height - kWindowSize) / step_y + 1;
  // The fewest bands within the budget, their window rows shared out evenly.
  const std::size_t band_height = std::max<std::size_t>(settings.band_pixels / static_cast<std::size_t>(level_width),
                                                        kWindowSize);
  const std::size_t most_rows = (band_height - kWindowSize) / step_y + 1;
  const std::size_t bands = (window_rows + most_rows - 1) / most_rows;
  const std::size_t rows_per_band = (window_rows + bands - 1) / bands;
  for (WindowRows rows{0, 0}; rows.first < window_rows; rows.first = rows.last) {
    rows.last = std::min(window_rows, rows.first + rows_per_band);
    const auto row_begin = static_cast<int>(rows.first * step_y);
    const auto row_end = static_cast<int>((rows.last - 1) * step_y) + kWindowSize;
    const GreyView band = resample_band(image, level_width, level_height, row_begin, row_end, threads);
    compute_lab_codes(band, threads, coders);
    scan_windows(band, rows, branches, settings, threads, out);
  }
}

GreyView LabScanner::resample_band(GreyView image, int level_width, int level_height, int row_begin, int row_end,
                                   Threads threads) {
  const int band_height = row_end - row_begin;
  if (level_width == image.width && level_height == image.height) {
    return GreyView{image.pixels + static_cast<std::size_t>(row_begin) * image.stride, level_width, band_height,
                    image.stride};
  }
  const auto width = static_cast<std::size_t>(level_width);
  level_.resize(width * static_cast<std::size_t>(band_height));
  const BilinearAxis x_axis(image.width, level_width);
  const BilinearAxis y_axis(image.height, level_height);
  const auto items = band_count(static_cast<std::size_t>(band_height));
  parallel_for(items, threads, 1, [&](std::size_t first, std::size_t last) {
    const int begin = row_begin + static_cast<int>(first * kRowsPerItem);
    const int end = std::min(row_end, row_begin + static_cast<int>(last * kRowsPerItem));
    resample_rows(image, x_axis, y_axis, level_.data() + static_cast<std::size_t>(begin - row_begin) * width,
                  level_width, begin, end);
  });
  return GreyView{level_.data(), level_width, band_height, width};
}

// Band by band: horizontal triple sums, 3x3 block sums, then one bit per neighbouring block
// whose sum the centre block reaches. A band of code rows [begin, end) reads block rows
// [begin, end + 6] and so image rows [begin, end + 8]. Each coding thread takes an even share of
// the bands in order, with rows of its own.
void LabScanner::compute_lab_codes(GreyView rows, Threads threads, std::size_t coders) {
  const auto width = static_cast<std::size_t>(rows.width);
  const auto height = static_cast<std::size_t>(rows.height);
  const std::size_t code_rows = height - 8;
  const std::size_t code_cols = width - 8;
  const std::size_t block_cols = width - 2;
  codes_.resize(code_rows * width);
  const std::size_t bands = band_count(code_rows);
  coders = std::min(coders, bands);
  if (coding_.size() < coders) coding_.resize(coders);
  parallel_for(coders, Threads{static_cast<unsigned>(coders), threads.pool}, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t coder = first; coder < last; ++coder) {
      std::vector<std::int16_t>& triples = coding_[coder].triples;
      std::vector<std::int16_t>& blocks = coding_[coder].blocks;
      for (std::size_t band = coder * bands / coders; band < (coder + 1) * bands / coders; ++band) {
        const std::size_t begin = band * kRowsPerItem;
        const std::size_t end = std::min(code_rows, begin + kRowsPerItem);
        const std::size_t block_count = end - begin + 6;
        triples.resize((block_count + 2) * width);
        blocks.resize(block_count * width);
        for (std::size_t r = 0; r < block_count + 2; ++r) {
          triple_sums(rows.pixels + (begin + r) * rows.stride, width, triples.data() + r * width);
        }
        for (std::size_t r = 0; r < block_count; ++r) {
          const std::int16_t* t0 = triples.data() + r * width;
          block_sums(t0, t0 + width, t0 + 2 * width, block_cols, blocks.data() + r * width);
        }
        for (std::size_t r = begin; r < end; ++r) {
          const std::int16_t* b0 = blocks.data() + (r - begin) * width;
          lab_code_row(b0, b0 + 3 * width, b0 + 6 * width, code_cols, codes_.data() + r * width);
        }
      }
    }
  });
}

// One item per window row; hits are gathered per row and appended in row order.
void LabScanner::scan_windows(GreyView band, WindowRows rows, const std::vector<LabStage>& branches,
                              const ScanSettings& settings, Threads threads, std::vector<HitList>& out) {
  const auto width = static_cast<std::size_t>(band.width);
  std::vector<std::vector<std::size_t>> offsets(branches.size());
  for (std::size_t b = 0; b < branches.size(); ++b) {
    for (std::size_t k = 0; k < branches[b].size(); ++k) {
      offsets[b].push_back(branches[b].offset_y[k] * width + branches[b].offset_x[k]);
    }
  }
  const auto step_y = static_cast<std::size_t>(settings.step_y);
  const std::size_t band_rows = rows.last - rows.first;
  row_hits_.resize(std::max(row_hits_.size(), band_rows));
  const std::size_t step_x = static_cast<std::size_t>(settings.step_x);
  const std::size_t window_cols = (width - kWindowSize) / step_x + 1;
  // Buffers of one range of window rows.
  struct RowScratch {
    std::vector<std::uint32_t> active;
    std::vector<float> scores;
    std::vector<std::int8_t> contrast;
  };
  const auto scan_row = [&](std::size_t row, RowScratch& scratch) {
    std::vector<HitList>& hits = row_hits_[row];
    hits.resize(branches.size());
    for (HitList& list : hits) list.clear();
    scratch.scores.resize(window_cols);
    scratch.contrast.assign(window_cols, -1);  // unknown until a branch accepts the window
    const std::size_t y = row * step_y;  // in the band
    const auto first_window = static_cast<std::uint32_t>((rows.first + row) * window_cols);
    for (std::size_t b = 0; b < branches.size(); ++b) {
      scratch.active.resize(window_cols);
      for (std::size_t w = 0; w < window_cols; ++w) scratch.active[w] = static_cast<std::uint32_t>(w);
      classify_row(branches[b], offsets[b], codes_.data() + y * width, step_x, scratch.active, scratch.scores);
      for (const std::uint32_t w : scratch.active) {
        std::int8_t& contrast = scratch.contrast[w];
        if (contrast < 0) contrast = has_contrast(band.pixels + y * band.stride + w * step_x, band.stride) ? 1 : 0;
        if (contrast == 0) continue;
        hits[b].push_back(WindowHit{scratch.scores[w], first_window + w});
      }
    }
  };
  parallel_for(band_rows, threads, 1, [&](std::size_t first, std::size_t last) {
    RowScratch scratch;
    for (std::size_t row = first; row < last; ++row) scan_row(row, scratch);
  });
  for (std::size_t row = 0; row < band_rows; ++row) {
    for (std::size_t b = 0; b < branches.size(); ++b) {
      out[b].insert(out[b].end(), row_hits_[row][b].begin(), row_hits_[row][b].end());
    }
  }
}

}  // namespace quillmere::face
