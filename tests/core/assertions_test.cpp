#include <gtest/gtest.h>

// The sanitizer build is the test build: its assert() checks (such as the AppError shape
// checks) must run.
TEST(TestBuild, KeepsAssertionsOn) {
#if defined(QUILLMERE_SANITIZED_BUILD) && defined(NDEBUG)
  FAIL() << "the sanitizer build compiles with NDEBUG";
#else
  SUCCEED();
#endif
}
