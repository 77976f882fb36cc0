import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { buildSettings } from "./scripts/buildSettings";

// QUILLMERE_UI_OUT_DIR puts the output in a build tree; the default is ui/dist.
export default defineConfig({
  plugins: [react()],
  base: "/",
  define: buildSettings(process.env),
  build: {
    outDir: process.env.QUILLMERE_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    target: "es2021",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
});
