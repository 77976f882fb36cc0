import { defineConfig } from "vitest/config";

// Drives Debian's chromium through playwright-core against the built page
// (QUILLMERE_UI_DIST, default ui/dist; see tests/browser/harness.ts).
export default defineConfig({
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    setupFiles: ["tests/browser/setup.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    pool: "forks",
    poolOptions: { forks: { maxForks: 4, minForks: 1 } },
  },
});
