import { defineConfig } from "vitest/config";
import { buildSettings } from "./scripts/buildSettings";

export default defineConfig({
  define: buildSettings(process.env),
  test: {
    include: ["tests/unit/**/*.test.ts", "tests/unit/**/*.test.tsx"],
    environment: "node",
  },
});
