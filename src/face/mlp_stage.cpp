/*
 * Runs one MLP stage over candidate boxes: each box is cut from the grey image and bilinearly
 * resampled to the 40x40 window, its gradient features are packed into the network input, and the
 * network's output 0 decides whether the box is kept while outputs 1 to 3 move and resize it.
 * run_mlp_stage feeds slices of boxes to classify_boxes. classify_boxes spreads them over threads
 * in items of 16, with a scratch per call, and calls classify_box on each box. classify_box chains
 * cut_window, WindowGradients, evaluate_mlp and dot. Results keep the input order.
 */
#include "face/mlp_stage.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere::face {
namespace {

// The dot product in the reference's order: four lanes over all but the last (up to four)
// terms, the lanes summed left to right, then the tail added one by one. No fused operations.
float dot(const float* u, const float* w, std::size_t n) noexcept {
  // For n = 9, n4 = 8: the lanes take terms 0..7 and term 8 is the tail. For n = 4, n4 = 0 and
  // every term goes through the tail. The n == 0 test stops (n - 1) from wrapping around.
  const std::size_t n4 = n == 0 ? 0 : 4 * ((n - 1) / 4);
#if defined(__SSE2__)
  __m128 acc = _mm_setzero_ps();
  for (std::size_t i = 0; i < n4; i += 4) {
    // Lane j adds the product at i + j, in the same order as the scalar branch below.
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(u + i), _mm_loadu_ps(w + i)));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, acc);
#else
  float lanes[4] = {0.0F, 0.0F, 0.0F, 0.0F};
  for (std::size_t i = 0; i < n4; i += 4) {
    for (std::size_t j = 0; j < 4; ++j) {
      const float product = u[i + j] * w[i + j];
      lanes[j] = lanes[j] + product;
    }
  }
#endif
  // Float addition is not associative, so this fixed grouping decides the low bits of the result.
  float d = ((lanes[0] + lanes[1]) + lanes[2]) + lanes[3];
  for (std::size_t i = n4; i < n; ++i) {
    const float product = u[i] * w[i];
    d = d + product;
  }
  return d;
}

std::optional<Candidate> classify_box(GreyView image, const MlpStage& stage, const Candidate& box,
                                      MlpScratch& scratch) {
  // Only boxes wholly left of or above the image are refused here; a box wholly right of or below
  // it is still cut and reads as zeros.
  if (box.x + box.width <= 0 || box.y + box.height <= 0) return std::nullopt;
  // cut_window needs sides of at least 2, because each sample also reads the pixel at index + 1.
  if (box.width <= 1 || box.height <= 1) return std::nullopt;
  cut_window(image, box, scratch.window);
  scratch.gradients.compute(scratch.window);
  // Feature f fills input[f * kFeatureLength, (f + 1) * kFeatureLength).
  scratch.input.resize(stage.feature_ids.size() * kFeatureLength);
  for (std::size_t f = 0; f < stage.feature_ids.size(); ++f) {
    scratch.gradients.feature(stage.feature_ids[f],
                              std::span<float, kFeatureLength>(scratch.input.data() + f * kFeatureLength, kFeatureLength));
  }
  evaluate_mlp(stage, scratch.input, scratch.hidden_a, scratch.hidden_b);
  const std::vector<float>& out = scratch.hidden_a;
  const float p0 = out[0];
  // The negated test also rejects a NaN score. Outputs 1 to 3 are read below, so the last layer
  // must give at least four values.
  if (!(p0 > stage.threshold)) return std::nullopt;

  const auto fx = static_cast<float>(box.x);
  const auto fy = static_cast<float>(box.y);
  const auto fw = static_cast<float>(box.width);
  const auto fh = static_cast<float>(box.height);
  // Sigmoid outputs lie in (0, 1), so the new side lies between 0 and 2 * fw. For example, out[3]
  // = 0.75 and fw = 40 give a = 60.
  const float a = ((out[3] * 2.0F) - 1.0F) * fw + fw;
  // Adding 0.5 before truncation rounds non-negative values to the nearest integer.
  const auto new_w = static_cast<std::int32_t>(static_cast<double>(a) + 0.5);
  const std::int32_t new_h = new_w;
  const float bxf = ((out[1] * 2.0F) - 1.0F) * fw + fx;
  const float byf = ((out[2] * 2.0F) - 1.0F) * fh + fy;
  // This keeps the shifted box centred on the resize. For x = 100, fw = 40, out[1] = 0.5 and new_w
  // = 60: 100 + (40 - 60) * 0.5 + 0.5 = 90.5, which becomes 90.
  const auto new_x = static_cast<std::int32_t>(static_cast<double>(bxf) +
                                               static_cast<double>(fw - static_cast<float>(new_w)) * 0.5 + 0.5);
  const auto new_y = static_cast<std::int32_t>(static_cast<double>(byf) +
                                               static_cast<double>(fh - static_cast<float>(new_h)) * 0.5 + 0.5);
  return Candidate{new_x, new_y, new_w, new_h, static_cast<double>(p0)};
}

}  // namespace

namespace {

// Sample positions of the bilinear rule for a box side resampled to the window side.
struct WindowAxis {
  std::array<int, kWindowSize> index{};
  std::array<double, kWindowSize> frac{};
  std::array<double, kWindowSize> rest{};

  explicit WindowAxis(int source) {
    // Source pixels per window pixel. A box of 80 gives 2, so sample i starts at source pixel 2i.
    const double ratio = static_cast<double>(source) / kWindowSize;
    for (std::size_t i = 0; i < index.size(); ++i) {
      const double f = ratio * static_cast<double>(i);
      int at = static_cast<int>(f);
      // The clamp keeps index + 1 inside the box. For source = 20, sample 39 has f = 19.5 and is
      // clamped to 18, so frac = 1.5 and rest = -0.5.
      if (at > source - 2) at = source - 2;
      index[i] = at;
      frac[i] = f - at;
      rest[i] = 1.0 - frac[i];
    }
  }
};

}  // namespace

void cut_window(GreyView image, const Candidate& box, std::array<std::uint8_t, kWindowPixels>& window) noexcept {
  // Pixel (x, y) of the image, 0 outside it; `row` is null for rows outside the image.
  auto row_at = [&](int y) -> const std::uint8_t* {
    return y >= 0 && y < image.height ? image.pixels + static_cast<std::size_t>(y) * image.stride : nullptr;
  };
  auto fetch = [&](const std::uint8_t* row, int x) -> int {
    return row != nullptr && x >= 0 && x < image.width ? row[x] : 0;
  };
  // A box of exactly the window size is copied pixel for pixel, with no interpolation.
  if (box.width == kWindowSize && box.height == kWindowSize) {
    for (int i = 0; i < kWindowSize; ++i) {
      const std::uint8_t* row = row_at(box.y + i);
      for (int j = 0; j < kWindowSize; ++j) {
        window[static_cast<std::size_t>(i * kWindowSize + j)] = static_cast<std::uint8_t>(fetch(row, box.x + j));
      }
    }
    return;
  }
  const WindowAxis x_axis(box.width);
  const WindowAxis y_axis(box.height);
  // When the box lies inside the image, index + 1 <= width - 1 keeps every read inside, so the
  // unchecked path applies.
  const bool inside = box.x >= 0 && box.y >= 0 && box.x + box.width <= image.width &&
                      box.y + box.height <= image.height;
  // Horizontal interpolation of one box row, kept for the last two rows used: neighbouring
  // target rows share source rows whenever the box is less than twice the window.
  std::array<std::array<double, kWindowSize>, 2> cached{};
  std::array<int, 2> cached_row{-1, -1};
  // The slot holding `patch_row`, computing it if needed without evicting `keep_row`.
  auto horizontal = [&](int patch_row, int keep_row) -> const std::array<double, kWindowSize>& {
    for (std::size_t slot = 0; slot < 2; ++slot) {
      if (cached_row[slot] == patch_row) return cached[slot];
    }
    // The new row goes into the slot not holding keep_row. The reference returned for `top`
    // therefore survives the call for `bottom`.
    const std::size_t slot = cached_row[0] == keep_row ? 1 : 0;
    cached_row[slot] = patch_row;
    std::array<double, kWindowSize>& out = cached[slot];
    const std::uint8_t* row = row_at(box.y + patch_row);
    if (inside) {
      for (std::size_t j = 0; j < kWindowSize; ++j) {
        const auto x0 = static_cast<std::size_t>(box.x + x_axis.index[j]);
        out[j] = x_axis.rest[j] * row[x0] + x_axis.frac[j] * row[x0 + 1];
      }
    } else {
      for (std::size_t j = 0; j < kWindowSize; ++j) {
        const int x0 = box.x + x_axis.index[j];
        out[j] = x_axis.rest[j] * fetch(row, x0) + x_axis.frac[j] * fetch(row, x0 + 1);
      }
    }
    return out;
  };
  for (std::size_t i = 0; i < kWindowSize; ++i) {
    const int patch_row = y_axis.index[i];
    // Each call protects the other's row, so `top` and `bottom` are both valid while the row is
    // blended.
    const std::array<double, kWindowSize>& top = horizontal(patch_row, patch_row + 1);
    const std::array<double, kWindowSize>& bottom = horizontal(patch_row + 1, patch_row);
    const double ay = y_axis.frac[i];
    const double ry = y_axis.rest[i];
    std::uint8_t* out = window.data() + i * kWindowSize;
    for (std::size_t j = 0; j < kWindowSize; ++j) {
      const double v = ry * top[j] + ay * bottom[j];
      // Converts by truncation toward zero. In [0, 255] this is the floor, so 127.9 becomes 127.
      out[j] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    }
  }
}

void evaluate_mlp(const MlpStage& stage, std::vector<float>& input, std::vector<float>& output,
                  std::vector<float>& spare) noexcept {
  const std::vector<float>* in = &input;
  for (std::size_t l = 0; l < stage.layers.size(); ++l) {
    const MlpLayer& layer = stage.layers[l];
    const bool last = l + 1 == stage.layers.size();
    // Alternate between the two buffers, finishing in `output`.
    std::vector<float>& out = ((stage.layers.size() - 1 - l) % 2 == 0) ? output : spare;
    // `out` is never the buffer `in` points to, so this resize cannot move the data the dot
    // products read.
    out.resize(layer.output_dim);
    for (std::size_t o = 0; o < layer.output_dim; ++o) {
      const float z = dot(in->data(), layer.weights.data() + o * layer.input_dim, layer.input_dim) + layer.bias[o];
      if (last) {
        // Only the last layer applies the sigmoid; hidden layers apply ReLU.
        out[o] = 1.0F / (1.0F + std::exp(-z));
      } else {
        out[o] = z > 0.0F ? z : 0.0F;
      }
    }
    in = &out;
  }
}

std::vector<std::optional<Candidate>> classify_boxes(GreyView image, const MlpStage& stage,
                                                    std::span<const Candidate> boxes, Threads threads) {
  std::vector<std::optional<Candidate>> results(boxes.size());
  constexpr std::size_t kBoxesPerItem = 16;
  const std::size_t items = (boxes.size() + kBoxesPerItem - 1) / kBoxesPerItem;
  // Each call of the body holds its own scratch, and each box writes only its own result slot, so
  // threads share nothing they write.
  parallel_for(items, threads, 1, [&](std::size_t first, std::size_t last) {
    MlpScratch scratch;
    // The last item may be partial. With 35 boxes there are 3 items, and item 2 covers boxes
    // 32..34.
    const std::size_t end = std::min(boxes.size(), last * kBoxesPerItem);
    for (std::size_t i = first * kBoxesPerItem; i < end; ++i) results[i] = classify_box(image, stage, boxes[i], scratch);
  });
  return results;
}

CandidateList run_mlp_stage(GreyView image, const MlpStage& stage, const CandidateList& boxes,
                            Threads threads) {
  // A slice at a time, so that the results of only one slice are held beside the lists.
  constexpr std::size_t kSlice = 4096;
  CandidateList accepted;
  // Slices are taken in list order, so accepted boxes keep their input order.
  for (std::size_t first = 0; first < boxes.size(); first += kSlice) {
    const std::size_t last = std::min(boxes.size(), first + kSlice);
    const std::span<const Candidate> slice(boxes.data() + first, last - first);
    for (const auto& result : classify_boxes(image, stage, slice, threads)) {
      if (result) accepted.push_back(*result);
    }
  }
  return accepted;
}

}  // namespace quillmere::face
