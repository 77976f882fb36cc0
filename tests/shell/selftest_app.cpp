// The application's start-up and shell, serving the self-test page instead of the web UI.
#include "app/run.hpp"
#include "selftest_assets.hpp"

int main() { quillmere::app::run(quillmere::generated::selftest_assets()); }
