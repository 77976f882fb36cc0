import { defineConfig } from "vitest/config";

// Drives Debian's chromium through playwright-core against the built page
// (QUILLMERE_UI_DIST, default ui/dist; see tests/browser/harness.ts).
export default defineConfig({
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    setupFiles: ["tests/browser/setup.ts"],
    // Generous guards for a loaded machine (CTest runs these beside the sanitizer builds' tests).
    testTimeout: 90_000,
    expect: { poll: { timeout: 15_000 } },
    hookTimeout: 60_000,
    pool: "forks",
    poolOptions: { forks: { maxForks: 4, minForks: 1 } },
  },
});
