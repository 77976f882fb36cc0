#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "face/bilinear.hpp"
#include "face/candidate.hpp"
#include "face/face_model.hpp"
#include "core/parallel_for.hpp"
#include "face/surf_features.hpp"

namespace quillmere::face {

// Scratch space of one thread for classifying windows.
struct MlpScratch {
  std::array<std::uint8_t, kWindowPixels> window{};
  WindowGradients gradients;
  std::vector<float> input;
  std::vector<float> hidden_a;
  std::vector<float> hidden_b;
};

// Cuts the box out of the image (zero outside it) and resamples it to 40x40 with the
// detector's bilinear rule. The box side must be at least 2.
void cut_window(GreyView image, const Candidate& box, std::array<std::uint8_t, kWindowPixels>& window) noexcept;

// Evaluates the network on `input`; writes its outputs (after the sigmoid) to `output`.
void evaluate_mlp(const MlpStage& stage, std::vector<float>& input, std::vector<float>& output,
                  std::vector<float>& spare) noexcept;

// One MLP stage over each box of a list, in list order: the box moved, resized and scored by
// the network, or nullopt where the stage rejects it or cannot cut it.
std::vector<std::optional<Candidate>> classify_boxes(GreyView image, const MlpStage& stage,
                                                    std::span<const Candidate> boxes, Threads threads);

// Runs one MLP stage over a candidate list: drops boxes it rejects or cannot cut, moves and
// resizes the others by the network's regression outputs and scores them with output 0.
CandidateList run_mlp_stage(GreyView image, const MlpStage& stage, const CandidateList& boxes,
                            Threads threads);

}  // namespace quillmere::face
