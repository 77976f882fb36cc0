// Must not compile: a dropped error is a build failure (the test expects the compiler to fail).
#include "core/result.hpp"

quillmere::Status check();
quillmere::Result<int> count();

void caller() {
  check();
  count();
}
