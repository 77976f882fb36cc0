/*
 * Rethrows the stored exception and maps it to text; bad_alloc is caught first because it is
 * itself a std::exception.
 */
#include "core/exception_text.hpp"

#include <new>

namespace quillmere {

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace quillmere
