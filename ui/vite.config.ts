import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { buildSettings } from "./scripts/buildSettings";
import { licencePagePlugin } from "./scripts/licensePage";

// QUILLMERE_UI_OUT_DIR puts the output in a build tree (default ui/dist); QUILLMERE_NATIVE_LICENCES
// names the list of native libraries and embedded files for the licence page.
export default defineConfig({
  plugins: [react(), licencePagePlugin(process.env.QUILLMERE_NATIVE_LICENCES)],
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
