#!/usr/bin/env bash
# Runs vandrel in a fresh copy of examples/demo and shows what it wrote. On a terminal each part
# is a page of its own that fits 80 by 25, shown after a key; elsewhere they follow each other.
set -euo pipefail
binary=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch="$source_dir/build/demo-run"
rm -rf "$scratch"
cp -r "$source_dir/examples/demo" "$scratch"
# The template of FRAMED.ANS, drawn as an art editor saves it.
cp "$source_dir/examples/templates/lastcall.ans" "$scratch/"
cd "$scratch"
before=$(mktemp)
trap 'rm -f "$before"' EXIT
(ls -l --time-style=+%s . ; md5sum ./*) >"$before" 2>/dev/null
"$binary" || true

# The next page: on a terminal after Enter, on a cleared screen.
next_page() {
  if [ -t 0 ] && [ -t 1 ]; then
    printf '\n-- Enter: %s, q: stop -- ' "$1"
    read -r answer || exit 0
    [ "$answer" != q ] || exit 0
    printf '\033[H\033[2J'
  else
    printf '\n\n'
  fi
}

next_page "the files the run wrote"
printf 'Files in %s after the run:\n' "$scratch"
for f in *; do
  if [ "$f" = KELVORIN.LCK ]; then
    printf '  %-14s %6d bytes  (the lock that lets one run at a time work here)\n' "$f" 0
  elif ! grep -q " ./$f\$" "$before" || ! grep -q "$(md5sum "./$f")" "$before"; then
    printf '  %-14s %6d bytes  (written)\n' "$f" "$(stat -c %s "$f")"
  else
    printf '  %-14s %6d bytes\n' "$f" "$(stat -c %s "$f")"
  fi
done
next_page "the @-coded bulletin BULL4.TXT"
printf 'BULL4.TXT (code page 437 shown as UTF-8):\n'
iconv -f CP437 -t UTF-8 BULL4.TXT | tr -d '\r'
next_page "the ANSI bulletin LAST.ANS"
printf 'LAST.ANS, the ANSI bulletin, as a terminal shows it:\n'
iconv -f CP437 -t UTF-8 LAST.ANS | tr -d '\r'
next_page "FRAMED.ANS, drawn from the template examples/templates/lastcall.ans"
printf 'FRAMED.ANS, the ANSI bulletin drawn from a template, as a terminal shows it:\n'
iconv -f CP437 -t UTF-8 FRAMED.ANS | tr -d '\r'
printf '\n\nThe web page: %s/index.html\nThe JSON feed: last.json beside it.\n' "$scratch"
