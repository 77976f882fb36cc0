#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// The face fixtures live outside the repository (QUILLMERE_FACE_FIXTURES). A test that needs
// them fails when they are missing from a build configured with them, and skips otherwise.
#define QUILLMERE_REQUIRE_FACE_FIXTURES()                                         \
  if (!std::filesystem::is_directory(QUILLMERE_FACE_FIXTURES)) {                  \
    if (QUILLMERE_FACE_FIXTURES_REQUIRED) {                                       \
      FAIL() << "face fixtures missing at " QUILLMERE_FACE_FIXTURES;              \
    }                                                                             \
    GTEST_SKIP() << "face fixtures not found at " QUILLMERE_FACE_FIXTURES;         \
  }                                                                               \
  static_assert(true)
