#include <string>
#include <vector>

#include "app/run.hpp"
#include "core/memory_reuse.hpp"
#include "ui_assets.hpp"

namespace {

// Only builds made for end-to-end tests let a WebDriver drive the window.
#ifdef QUILLMERE_ALLOW_AUTOMATION
constexpr bool kAutomationAllowed = true;
#else
constexpr bool kAutomationAllowed = false;
#endif

void app_main(std::vector<std::string> args) {
  quillmere::app::run(quillmere::generated::ui_assets(),
                      {.args = std::move(args), .automation_allowed = kAutomationAllowed});
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::reuse_freed_memory();
  app_main(std::vector<std::string>(argv, argv + argc));
  return 0;
}
