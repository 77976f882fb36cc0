import { defineConfig } from "vitest/config";
import { buildSettings } from "./scripts/buildSettings";
import { UNIT_BUILD_SETTINGS } from "./tests/unit/buildValues";

export default defineConfig({
  define: buildSettings({ ...process.env, ...UNIT_BUILD_SETTINGS }),
  test: {
    include: ["tests/unit/**/*.test.ts", "tests/unit/**/*.test.tsx"],
    environment: "node",
  },
});
