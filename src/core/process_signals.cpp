/*
 * Installs an ignore action for SIGXFSZ with no extra signals blocked, and discards any failure of
 * sigaction.
 */
#include "core/process_signals.hpp"

#include <signal.h>

namespace quillmere {

void ignore_file_size_signal() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  static_cast<void>(::sigaction(SIGXFSZ, &ignore, nullptr));
}

}  // namespace quillmere
