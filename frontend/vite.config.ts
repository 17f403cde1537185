import { defineConfig } from "vitest/config";
import tailwindcss from "@tailwindcss/vite";

// JSX goes through esbuild's automatic runtime; the page needs no fast-refresh plugin.
export default defineConfig({
  esbuild: { jsx: "automatic" },
  // The build's settings (web site, usage-data service) come from the .env file the build writes.
  envDir: process.env.MERVANE_PAGE_ENV_DIR ?? ".",
  plugins: [tailwindcss()],
  build: {
    outDir: process.env.MERVANE_PAGE_OUT_DIR ?? "dist",
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: {
      // "use client" markers of the UI libraries mean nothing in a client-only bundle.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
  },
});
