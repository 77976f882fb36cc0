#include "app/run.hpp"
#include "core/memory_reuse.hpp"
#include "ui_assets.hpp"

namespace {

void app_main() { quillmere::app::run(quillmere::generated::ui_assets()); }

}  // namespace

int main() {
  quillmere::reuse_freed_memory();
  app_main();
  return 0;
}
