#pragma once

#include <cstdint>
#include <functional>

#include "core/parallel_for.hpp"
#include "core/records/watermark_preset.hpp"
#include "imaging/image.hpp"

namespace quillmere::imaging {

// The mark's top-left corner in photo pixels; may be negative or overhang (clipped later).
struct MarkPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const MarkPoint&, const MarkPoint&) = default;
};

// What placing one mark is about. The free ranges of the top-left corner, both ends included,
// are x in [margin, max_x()] and y in [margin, max_y()]; when the mark does not fit between
// the margins a range shrinks to the margin alone.
struct PlacementRequest {
  std::uint32_t photo_width = 0;
  std::uint32_t photo_height = 0;
  std::int64_t mark_width = 0;
  std::int64_t mark_height = 0;
  std::int64_t margin = 0;

  std::int64_t max_x() const noexcept;
  std::int64_t max_y() const noexcept;
};

// The five fixed positions: corners inside the margin, or centred ignoring it (the halving
// truncates toward zero). Not for Auto or Random.
MarkPoint anchor_point(WatermarkPosition position, const PlacementRequest& request) noexcept;

// A uniform draw from [low, high] (low <= high) from the calling thread's generator, seeded
// from the system on first use, so placements differ between runs.
std::int64_t draw_uniform(std::int64_t low, std::int64_t high);

// Reseeds the calling thread's generator (tests, reproducible runs).
void seed_thread_random(std::uint64_t seed);

// Uniform draws of signed 64-bit integers from inclusive ranges.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::int64_t uniform(std::int64_t low, std::int64_t high) = 0;
};

// Draws from the calling thread's generator (draw_uniform).
class ThreadRandom final : public RandomSource {
 public:
  std::int64_t uniform(std::int64_t low, std::int64_t high) override { return draw_uniform(low, high); }
};

// Random placement inside the margins: x drawn from [margin, max_x], then y from
// [margin, max_y]; the second form draws from the calling thread's generator.
MarkPoint random_position(const PlacementRequest& request, RandomSource& random);
MarkPoint random_position(const PlacementRequest& request);

// ---------------------------------------------------------------------------------------
// The seam for position `auto` (face-avoiding placement).
//
// `apply_watermark` and `process_photo` take an optional AutoPlacer (nullptr: none). Only for
// position `auto`, and only when one is given, the renderer calls, per photo and in this
// order:
//   1. study(fitted, threads): once, with the fitted photo in its decoded pixel format (before
//      the RGBA conversion and before the mark is loaded) and the threads the photo may use.
//      Detect faces here, e.g. on to_luma8(fitted).
//   2. the returned chooser, once, with the mark's placement request; it returns the mark's
//      top-left inside the request's ranges, drawing its random numbers with draw_uniform()
//      (x first, then y, per candidate).
// An empty chooser means "nothing to avoid": the mark goes to random_position(). Without a
// placer `auto` is placed like `random`. The placer is used by one photo job at a time and
// may keep working state between calls; it is never shared between threads.
// memory(width, height) states what studying a fitted photo of that size holds besides the
// photo, the same on any thread count, for the photo's memory estimate.
using MarkChooser = std::move_only_function<MarkPoint(const PlacementRequest&)>;

// Bytes a placer holds besides the fitted photo: at most `studying` while it studies it, of
// which `kept` stay held until the photo is done.
struct PlacerMemory {
  std::uint64_t studying = 0;
  std::uint64_t kept = 0;
};

class AutoPlacer {
 public:
  AutoPlacer() = default;
  AutoPlacer(const AutoPlacer&) = delete;
  AutoPlacer& operator=(const AutoPlacer&) = delete;
  virtual ~AutoPlacer() = default;

  virtual MarkChooser study(const Image& fitted, Threads threads) = 0;
  [[nodiscard]] virtual PlacerMemory memory(std::uint32_t width, std::uint32_t height) const noexcept = 0;
};

}  // namespace quillmere::imaging
