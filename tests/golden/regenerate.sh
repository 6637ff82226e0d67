#!/usr/bin/env bash
# Makes each case's after/ folder anew by running vandrel over its before/ folder at the fixed
# time the tests use. Read every changed byte before committing what it writes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../../build/vandrel}")
for case_dir in "$here"/*/; do
  rm -rf "$case_dir/after"
  cp -r "$case_dir/before" "$case_dir/after"
  (cd "$case_dir/after" && echo x | TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 \
    faketime -f '2026-03-07 09:05:00' "$binary" >/dev/null && rm -f KELVORIN.LCK)
done
