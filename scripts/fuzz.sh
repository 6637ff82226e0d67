#!/usr/bin/env bash
# Builds the fuzzers with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs each
# for the given number of seconds on a corpus seeded from the test fixtures.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANDREL_SANITIZE=ON -DVANDREL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target config_fuzzer drop_file_fuzzer outputs_fuzzer network_feed_fuzzer
mkdir -p "$build/corpus/config" "$build/corpus/drop_file" "$build/corpus/outputs" \
  "$build/corpus/network_feed"
find "$root/tests/golden" "$root/examples" -iname '*.cfg' -exec cp {} "$build/corpus/config/" \;
cp "$root"/tests/fixtures/doorsys/*.sys "$build/corpus/drop_file/"
for history in "$root"/tests/golden/*/before/KELVORIN.[12]; do
  { echo "The Harbour Light"; cat "$history"; } >"$build/corpus/outputs/$(basename "$(dirname "$(dirname "$history")")")-$(basename "$history")"
done
# The bulletins drawn from templates too: a BBS name, a template, "====", a history.
for art in "$root"/tests/golden/templates/before/*.tpl "$root"/tests/golden/templates/before/*.ans \
    "$root"/examples/templates/*; do
  { echo "The Harbour Light"; cat "$art"; printf '\n====\n'; cat "$root/tests/golden/templates/before/KELVORIN.2"; } \
    >"$build/corpus/outputs/template-$(basename "$art")"
done
cp "$root"/tests/fixtures/outputs/* "$build/corpus/outputs/"
cp "$root"/tests/fixtures/network/* "$build/corpus/network_feed/"
for fuzzer in config drop_file outputs network_feed; do
  echo "== ${fuzzer}_fuzzer for ${seconds}s"
  "$build/${fuzzer}_fuzzer" -max_total_time="$seconds" -max_len=100000 -print_final_stats=1 \
    "$build/corpus/$fuzzer" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || true
  # libFuzzer leaves a crash-* file behind when it finds something.
  if compgen -G "$build/crash-*" >/dev/null || compgen -G "$root/crash-*" >/dev/null; then
    echo "a fuzzer found a crash"; exit 1
  fi
done
