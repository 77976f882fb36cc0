/*
 * Checks the application context built from the generated UI asset table. It covers its
 * compiled-in window and package settings, strict semantic-version parsing, the dedicated thread
 * the context is built on, and how failures surface. The death tests run run_with or run in a
 * child process. There they expect exit code 101 and exactly one line on standard error, covering
 * a throwing build, a write past a file-size limit and a display that cannot be opened.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/context_thread.hpp"
#include "app/run.hpp"
#include "core/os_error.hpp"
#include "shell/config/app_context.hpp"
#include "ui_assets.hpp"

namespace {

using quillmere::app::build_on_context_thread;
using quillmere::app::ContextFailure;
using quillmere::shell::AppContext;
using quillmere::shell::build_app_context;

// All tests share the one generated UI table; the build receives it and the context's own table is
// compared with it.
const quillmere::shell::AssetTable& assets() { return quillmere::generated::ui_assets(); }

TEST(AppContext, CarriesTheCompiledInConfiguration) {
  const AppContext context = build_app_context(assets());
  EXPECT_EQ(context.config.product_name, "Quillmere");
  EXPECT_EQ(context.config.version, "1.3.0");
  EXPECT_EQ(context.config.identifier, "com.vantoro.quillmere");
  EXPECT_EQ(context.config.window.label, "main");
  EXPECT_EQ(context.config.window.title, "Quillmere");
  EXPECT_EQ(context.config.window.width, 800.0);
  EXPECT_EQ(context.config.window.height, 600.0);
  EXPECT_TRUE(context.config.window.resizable);
  EXPECT_TRUE(context.config.window.decorations);
  EXPECT_THAT(context.config.security_policy, testing::HasSubstr("connect-src 'self' ipc: quillmere://localhost"));
  EXPECT_EQ(context.package.version.major, 1u);
  EXPECT_EQ(context.package.version.minor, 3u);
  EXPECT_EQ(context.package.version.patch, 0u);
  EXPECT_TRUE(context.package.version.pre_release.empty());
  EXPECT_EQ(context.package.package_name, "quillmere");
  // The window icon is a PNG.
  ASSERT_GT(context.default_window_icon.size(), 8u);
  // Byte 1 of a PNG signature is 'P'; the size check first makes sure that index and the rest of
  // the signature exist.
  EXPECT_EQ(context.default_window_icon[1], 'P');
  // The context exposes as many assets as the table it was built from.
  EXPECT_EQ(context.assets.list_assets().size(), assets().list_assets().size());
}

TEST(AppContext, SemanticVersionsParseStrictly) {
  const auto full = quillmere::shell::parse_semantic_version("10.20.30-rc.1+build.5");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->major, 10u);
  EXPECT_EQ(full->patch, 30u);
  EXPECT_EQ(full->pre_release, "rc.1");
  EXPECT_EQ(full->build_metadata, "build.5");
  // Rejected examples are an empty string, two or four parts, a leading zero, a non-digit, an
  // empty pre-release or build after '-' or '+', an empty part and a 'v' prefix.
  for (const char* bad : {"", "1.3", "1.3.0.0", "01.3.0", "1.3.x", "1.3.0-", "1.3.0+", "1..0", "v1.3.0"}) {
    EXPECT_FALSE(quillmere::shell::parse_semantic_version(bad)) << bad;
  }
}

TEST(ContextThread, RunsOnANamedThreadWith8MiBStack) {
  std::size_t stack = 0;
  std::string name;
  auto context = build_on_context_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // pthread_getname_np needs a buffer of at least 16 bytes; "qm-context-init" is 15 characters
    // plus the terminator.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return build_app_context(assets());
  });
  ASSERT_TRUE(context);
  // 8 MiB, that is 8 × 1024 × 1024 bytes.
  EXPECT_EQ(stack, 8'388'608u);
  EXPECT_EQ(name, "qm-context-init");
  EXPECT_EQ(context->config.version, "1.3.0");
}

TEST(ContextThread, AnAbnormalEndIsReportedNotPropagated) {
  // The exception's message becomes the error detail rather than leaving the thread.
  auto context = build_on_context_thread([]() -> AppContext { throw std::runtime_error("broken icon"); });
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().failure, ContextFailure::BuildFailed);
  EXPECT_EQ(context.error().detail, "broken icon");
}

TEST(RunDeathTest, FailedContextExits101WithOneLine) {
  // The threadsafe style re-runs the test binary for the death test instead of forking this
  // multi-threaded process as it stands.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quillmere::app::run_with(assets(),
                                       [](const quillmere::shell::AssetTable&) -> AppContext {
                                         // The newline in the message must come out as a space,
                                         // since the expected report is a single line anchored by
                                         // ^ and \n$.
                                         throw std::runtime_error("configuration\nbroken");
                                       }),
              testing::ExitedWithCode(101),
              "^the generated application context failed during its creation: configuration broken\n$");
}

// A context build that writes past a file-size limit and fails with the write's error. The
// limit leaves room for the report on the captured standard error.
AppContext write_past_the_file_size_limit(const quillmere::shell::AssetTable& /*assets*/) {
  // Soft limit of 4096 bytes with no hard limit, so exactly one block fits.
  const rlimit limit{4096, RLIM_INFINITY};
  const std::string block(4096, 'x');
  std::FILE* file = std::tmpfile();
  if (file == nullptr || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("no test file");
  const int fd = ::fileno(file);
  // The first 4096-byte write fills the limit exactly. The second must fail, so `written` is false
  // and errno holds the error. The expected report shows it as "File too large (os error 27)".
  const bool written = ::write(fd, block.data(), block.size()) > 0 && ::write(fd, block.data(), block.size()) > 0;
  // errno is saved before fclose, which may change it.
  const int error_number = errno;
  std::fclose(file);
  // If both writes succeeded, the message "written" cannot match the death test's pattern and the
  // test fails.
  throw std::runtime_error(written ? "written" : quillmere::os_error_text(error_number));
}

// Start-up ignores the signal of a write past the file-size limit: the write fails with EFBIG
// and the process goes on.
TEST(RunDeathTest, AWritePastTheFileSizeLimitFailsWithoutEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quillmere::app::run_with(assets(), write_past_the_file_size_limit), testing::ExitedWithCode(101),
              "^the generated application context failed during its creation: File too large \\(os error 27\\)\n$");
}

TEST(RunDeathTest, AShellThatCannotRunExits101WithOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With both display variables removed and the X11 backend forced, GTK has no display to open, so
  // run reports it and exits 101.
  EXPECT_EXIT(
      {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("GDK_BACKEND", "x11", 1);
        quillmere::app::run(assets());
      },
      testing::ExitedWithCode(101), "^error while running the application: cannot open the display\n$");
}

}  // namespace
