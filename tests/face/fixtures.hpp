#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// The face fixtures live outside the repository (QUILLMERE_FACE_FIXTURES); a test that needs
// them skips when they are absent.
#define QUILLMERE_REQUIRE_FACE_FIXTURES()                        \
  if (!std::filesystem::is_directory(QUILLMERE_FACE_FIXTURES)) \
  GTEST_SKIP() << "face fixtures not found at " QUILLMERE_FACE_FIXTURES
