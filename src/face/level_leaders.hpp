#pragma once

#include <cstddef>
#include <functional>

#include "face/candidate.hpp"
#include "face/lab_scan.hpp"

namespace quillmere::face {

// The boxes overlap_leaders keeps of one level's hits (each hit's box from `grid`), in its
// order and with their own scores, handed to `take` in lists of at most `chunk` boxes. Besides
// the hits it holds 4 bytes and a bit a hit and one list: boxes of one level overlap only when
// their windows lie a few places apart in the grid, and those are found by search in the hits,
// which must be ordered by window.
void level_leaders(const LevelGrid& grid, const HitList& hits, float threshold, std::size_t chunk,
                   const std::function<void(const CandidateList&)>& take);

}  // namespace quillmere::face
