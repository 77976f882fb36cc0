// The application on the real web UI with a probe script added to its page.
#include "app/run.hpp"
#include "ui_probe_assets.hpp"

int main() { quillmere::app::run(quillmere::generated::ui_probe_assets()); }
