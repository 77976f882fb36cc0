#pragma once

namespace quillmere {

// Ignores SIGXFSZ, so that a write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG
// and is reported as that file's failure instead of ending the process. Called once, at
// start-up, before any thread is started.
void ignore_file_size_signal() noexcept;

}  // namespace quillmere
