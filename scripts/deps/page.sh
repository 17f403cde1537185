#!/usr/bin/env bash
# Installs the page's npm packages exactly as package-lock.json pins them, only when the lock file
# changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/../../frontend"
stamp=node_modules/.mervane-installed-lock
wanted=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi
echo "setup: installing the page's npm packages"
npm ci --no-audit --no-fund --loglevel=error
echo "$wanted" > "$stamp"
