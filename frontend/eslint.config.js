// Lint rules of the page and of the scripts the shell injects (run from the top of the tree by
// scripts/format): the recommended JavaScript and TypeScript sets and the rules of hooks.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["**/node_modules", "build", ".deps"] },
  {
    files: ["frontend/src/**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { globals: globals.browser },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs["recommended-latest"].rules,
      "react-hooks/exhaustive-deps": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["frontend/{e2e,e2e-window,scripts}/**/*.mjs", "frontend/*.config.{js,ts}"],
    extends: [js.configs.recommended],
    // End-to-end tests also hand functions to the browser, which run there.
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // Scripts the shell puts into the page before its own: plain browser scripts.
    files: ["src/**/*.js"],
    ignores: ["src/proxy/**"],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.browser, sourceType: "script" },
  },
  {
    // The PAC helpers run in a bare JavaScript engine before the PAC script: no browser around them.
    files: ["src/proxy/**/*.js"],
    extends: [js.configs.recommended],
    languageOptions: { sourceType: "script" },
  },
);
