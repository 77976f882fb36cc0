#include "app/run.hpp"
#include "ui_assets.hpp"

namespace {

void app_main() { quillmere::app::run(quillmere::generated::ui_assets()); }

}  // namespace

int main() {
  app_main();
  return 0;
}
