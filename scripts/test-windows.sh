#!/usr/bin/env bash
# Cross-builds vandrel.exe with mingw-w64 and runs the end-to-end tests against it under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
windows="$root/build-windows"
cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$windows" --parallel "$jobs"
if x86_64-w64-mingw32-objdump -p "$windows/vandrel.exe" | grep -i "DLL Name" |
   grep -viE "kernel32|msvcrt|advapi32|user32|shell32|ntdll|ucrtbase|api-ms-win"; then
  echo "vandrel.exe needs a DLL that Windows does not have"; exit 1
fi

export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all
# A fresh prefix is made once, and wine is given the time to finish it before any test starts.
if [ ! -f "$WINEPREFIX/.made" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  touch "$WINEPREFIX/.made"
fi
wrapper="$windows/vandrel-under-wine"
# vandrel writes only to standard output; what wine says on standard error is its own.
printf '#!/bin/sh\nexport WINEPREFIX="%s" WINEDEBUG=-all\nexec wine "%s" "$@" 2>/dev/null\n' \
  "$WINEPREFIX" "$windows/vandrel.exe" >"$wrapper"
chmod +x "$wrapper"
# hold-open-under-wine FILE: runs vandrel.exe while FILE is held open without delete sharing.
holder="$windows/hold-open-under-wine"
printf '#!/bin/sh\nexport WINEPREFIX="%s" WINEDEBUG=-all\nexec wine "%s" "$1" "$(winepath -w "%s" 2>/dev/null)" 2>/dev/null\n' \
  "$WINEPREFIX" "$windows/hold_open.exe" "$windows/vandrel.exe" >"$holder"
chmod +x "$holder"
export VANDREL_HOLD_OPEN="$holder"

# One wine server for the whole test run: a server that shuts down between two runs and starts
# again makes a program started at that moment fail with no output at all.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Its helper processes start with the first program and stay as long as it does: started here,
# they hold no test's output open.
wine "$windows/vandrel.exe" --version </dev/null >/dev/null 2>&1

tests="$root/build-wine"
cmake -S "$root" -B "$tests" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANDREL_TEST_BINARY="$wrapper" >/dev/null
cmake --build "$tests" --parallel "$jobs"
# Every test: those of what only a Linux program meets skip themselves under wine.
ctest --test-dir "$tests" --output-on-failure --parallel "$jobs" "$@"
