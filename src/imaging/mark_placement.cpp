/*
 * Places a mark's top-left corner, either at fixed anchors derived from the photo and mark sizes
 * or by uniform draws within the request's margin ranges. Draws go through a RandomSource.
 * ThreadRandom forwards them to a per-thread generator that is seeded on first use and can be
 * reset with seed_thread_random.
 */
#include "imaging/mark_placement.hpp"

#include <algorithm>
#include <optional>
#include <random>

namespace quillmere::imaging {

std::int64_t PlacementRequest::max_x() const noexcept {
  // A photo of 1000, a mark of 300 and a margin of 20 give 680. A mark of 990 would give -10, so
  // the range collapses to the margin.
  return std::max(margin, std::int64_t{photo_width} - mark_width - margin);
}

std::int64_t PlacementRequest::max_y() const noexcept {
  return std::max(margin, std::int64_t{photo_height} - mark_height - margin);
}

MarkPoint anchor_point(WatermarkPosition position, const PlacementRequest& request) noexcept {
  const std::int64_t w = request.photo_width;
  const std::int64_t h = request.photo_height;
  const std::int64_t m = request.margin;
  // Not clamped: a mark too large for the photo minus the margin puts right or bottom before the
  // margin, or below zero.
  const std::int64_t right = w - request.mark_width - m;
  const std::int64_t bottom = h - request.mark_height - m;
  switch (position) {
    case WatermarkPosition::TopLeft: return {m, m};
    case WatermarkPosition::TopRight: return {right, m};
    case WatermarkPosition::BottomLeft: return {m, bottom};
    case WatermarkPosition::BottomRight: return {right, bottom};
    case WatermarkPosition::Center:
    case WatermarkPosition::Auto:
    case WatermarkPosition::Random:
      break;
  }
  return {(w - request.mark_width) / 2, (h - request.mark_height) / 2};
}

namespace {

std::mt19937_64& thread_generator() {
  // Per-thread state needs no locking, and the optional delays seeding until the thread first
  // draws or reseeds.
  thread_local std::optional<std::mt19937_64> generator;
  if (!generator) {
    std::random_device device;
    std::seed_seq seeds{device(), device(), device(), device()};
    generator.emplace(seeds);
  }
  return *generator;
}

}  // namespace

std::int64_t draw_uniform(std::int64_t low, std::int64_t high) {
  std::uniform_int_distribution<std::int64_t> distribution(low, high);
  return distribution(thread_generator());
}

void seed_thread_random(std::uint64_t seed) { thread_generator().seed(seed); }

MarkPoint random_position(const PlacementRequest& request, RandomSource& random) {
  // max_x() is never below margin, so the distribution's requirement low <= high holds. x is drawn
  // before y, which fixes the sequence a seeded generator yields.
  const std::int64_t x = random.uniform(request.margin, request.max_x());
  const std::int64_t y = random.uniform(request.margin, request.max_y());
  return {x, y};
}

MarkPoint random_position(const PlacementRequest& request) {
  ThreadRandom random;
  return random_position(request, random);
}

}  // namespace quillmere::imaging
