#!/usr/bin/env bash
# Makes docs/demo-page.png anew: the web page of `make demo` as headless Chromium shows it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
page="$root/build/demo-run/index.html"
[ -f "$page" ] || { echo "run make demo first"; exit 1; }
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "Chromium is not installed (Debian package chromium)"; exit 1; }
"$browser" --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --hide-scrollbars --window-size=760,420 \
  --screenshot="$root/docs/demo-page.png" "file://$page" >/dev/null 2>&1
echo "docs/demo-page.png"
