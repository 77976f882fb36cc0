#include <span>
#include <string_view>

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

bool automation_requested(std::span<char* const> args) {
  if (!kAutomationAllowed) return false;
  for (std::string_view arg : args.empty() ? args : args.subspan(1)) {
    if (arg == "--automation") return true;
  }
  return false;
}

void app_main(bool automation) {
  quillmere::app::run(quillmere::generated::ui_assets(), {.automation = automation});
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::reuse_freed_memory();
  app_main(automation_requested(std::span<char* const>(argv, static_cast<std::size_t>(argc))));
  return 0;
}
