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
# One wine server for the whole test run: a server that shuts down between two runs and starts
# again makes a program started at that moment fail with no output at all.
# A server that is up already (another run's) is used as it is, and left running at the end.
if wineserver -p 2>/dev/null; then
  trap 'wineserver -k 2>/dev/null || true' EXIT
else
  echo "test-windows: the wine server of $WINEPREFIX is up already; the tests use it"
fi
# Its helper processes start with the first program and stay as long as it does: started here,
# they hold no test's output open.
wine "$windows/vandrel.exe" --version </dev/null >/dev/null 2>&1
# A program under wine ends with the code Windows gives for it, as launch.exe wrote it down:
# on a busy machine wine's server now and then kills a program's Linux process after its end, which
# would turn the status into 137. Standard error is left out: wine's own messages go there too.
# underWine NAME [--hold FILE] PROGRAM ARGUMENT...: a script that runs them.
underWine() {
  local script="$windows/$1" hold=()
  shift
  if [ "$1" = --hold ]; then hold=("$1" "$2"); shift 2; fi
  {
    # A test may ask for wine's own messages (VANDREL_WINE_DEBUG) and keep what they say
    # (VANDREL_WINE_STDERR); else they go nowhere.
    printf '#!/bin/sh\nexport WINEPREFIX="%s" WINEDEBUG="${VANDREL_WINE_DEBUG:--all}"\n' "$WINEPREFIX"
    printf 'code=$(mktemp) || exit 125\n'
    printf 'wine "%s"' "$windows/launch.exe"
    if [ ${#hold[@]} -gt 0 ]; then printf ' "%s"' "${hold[@]}"; fi
    printf ' "Z:$(printf %%s "$code" | tr / %s)"' "'\\\\'"
    printf ' "%s"' "$@"
    printf ' 2>"${VANDREL_WINE_STDERR:-/dev/null}"\nstatus=$?\n'
    printf '[ -s "$code" ] && status=$(($(cat "$code") %% 256))\n'
    printf 'rm -f "$code"\nexit "$status"\n'
  } >"$script"
  chmod +x "$script"
}
vandrel=$(winepath -w "$windows/vandrel.exe" 2>/dev/null)
underWine vandrel-under-wine "$vandrel" '$@'
wrapper="$windows/vandrel-under-wine"
# hold-open-under-wine FILE: runs vandrel.exe while FILE is held open without delete sharing.
underWine hold-open-under-wine --hold '$1' "$vandrel"
holder="$windows/hold-open-under-wine"
export VANDREL_HOLD_OPEN="$holder"
# vandrel.exe itself, for a test that starts it as a batch file of a board would.
export VANDREL_WINDOWS_EXE="$windows/vandrel.exe"


tests="$root/build-wine"
cmake -S "$root" -B "$tests" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANDREL_TEST_BINARY="$wrapper" >/dev/null
cmake --build "$tests" --parallel "$jobs"
# Every test: those of what only a Linux program meets skip themselves under wine.
ctest --test-dir "$tests" --output-on-failure --parallel "$jobs" "$@"
